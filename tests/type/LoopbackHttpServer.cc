/*
 * Answers HTTP requests on a loopback socket with canned bytes looked up by request path. The
 * constructor binds and listens before it starts the thread, so url() is usable as soon as
 * construction succeeds. That thread runs serve(), which takes one connection at a time from
 * accept to close. The destructor and serve() share an atomic stop flag, which the loops check
 * between short waits.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace
{

const int maximumConnections = 200;
// Also bounds how long an idle wait can go on before the stop flag is noticed.
const int pollMilliseconds = 50;

}

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, Response> responses)
	: responses(std::move(responses))
{
	listener = socket(AF_INET, SOCK_STREAM, 0);
	if (listener < 0)
		return;
	int yes = 1;
	setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the kernel pick a free port; getsockname() below reads back which one it chose.
	address.sin_port = 0;
	socklen_t length = sizeof address;
	if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, 16) != 0
		|| getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
	{
		close(listener);
		listener = -1;
		return;
	}
	boundPort = ntohs(address.sin_port);
	// Started last, because serve() reads the listener without a lock.
	thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
	// The flag must be set before the join, or serve() would keep waiting for connections. The
	// listener is closed only after the join, so the thread never polls a closed descriptor.
	stopping = true;
	if (thread.joinable())
		thread.join();
	if (listener >= 0)
		close(listener);
}

std::string LoopbackHttpServer::url(const std::string &path) const
{
	return "http://127.0.0.1:" + std::to_string(boundPort) + path;
}

LoopbackHttpServer::Response LoopbackHttpServer::answer(const std::string &status, const std::string &contentType, const std::string &body)
{
	std::string raw = "HTTP/1.1 " + status + "\r\n";
	if (!contentType.empty())
		raw += "Content-Type: " + contentType + "\r\n";
	raw += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
	return {raw};
}

LoopbackHttpServer::Response LoopbackHttpServer::redirect(const std::string &location)
{
	return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
}

void LoopbackHttpServer::serve()
{
	for (int served = 0; served < maximumConnections && !stopping;)
	{
		pollfd waiting{listener, POLLIN, 0};
		if (poll(&waiting, 1, pollMilliseconds) <= 0)
			continue;
		int connection = accept(listener, nullptr, nullptr);
		if (connection < 0)
			continue;
		++served;

		// Read the request head (bounded in time and size).
		std::string request;
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stopping
			   && std::chrono::steady_clock::now() < deadline)
		{
			pollfd readable{connection, POLLIN, 0};
			if (poll(&readable, 1, pollMilliseconds) <= 0)
				continue;
			char buffer[4096];
			ssize_t n = recv(connection, buffer, sizeof buffer, 0);
			if (n <= 0)
				break;
			request.append(buffer, static_cast<size_t>(n));
		}
		// Counted before the answer is sent, so a client holding its answer finds its request
		// already included.
		++requests;
		// The path lies between the first two spaces: "GET /a HTTP/1.1" gives "/a". Without two
		// spaces it is empty.
		size_t pathStart = request.find(' ');
		size_t pathEnd = pathStart == std::string::npos ? std::string::npos : request.find(' ', pathStart + 1);
		std::string path = pathEnd == std::string::npos ? "" : request.substr(pathStart + 1, pathEnd - pathStart - 1);
		auto found = responses.find(path);
		std::string raw = found != responses.end() ? found->second.raw : answer("404 Not Found", "text/plain", "missing").raw;
		if (found != responses.end() && raw.empty())
		{
			// Stall: keep the connection open without answering until stopped.
			while (!stopping)
				usleep(pollMilliseconds * 1000);
		}
		else
			send(connection, raw.data(), raw.size(), MSG_NOSIGNAL);
		close(connection);
	}
}
