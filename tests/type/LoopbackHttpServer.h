#pragma once
// A tiny HTTP server on 127.0.0.1 for fetch tests: one thread, an ephemeral
// port, a fixed answer per path. It serves at most a bounded number of
// connections, waits a bounded time for each, and stops when destroyed.

#include <atomic>
#include <map>
#include <string>
#include <thread>

class LoopbackHttpServer
{
public:
	struct Response
	{
		/// The whole answer: status line, headers and body. Empty: accept and
		/// never answer (a stalled server), until the server stops.
		std::string raw;
	};

	/// Starts listening; `port()` is 0 when that failed.
	explicit LoopbackHttpServer(std::map<std::string, Response> responses);
	~LoopbackHttpServer();
	LoopbackHttpServer(const LoopbackHttpServer &) = delete;
	LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

	int port() const { return boundPort; }
	std::string url(const std::string &path) const;
	/// Requests served so far.
	int requestCount() const { return requests.load(); }

	/// An answer with the given status line, content type (none when empty) and body.
	static Response answer(const std::string &status, const std::string &contentType, const std::string &body);
	/// A redirect to `location`.
	static Response redirect(const std::string &location);

private:
	void serve();

	std::map<std::string, Response> responses;
	int listener = -1;
	int boundPort = 0;
	std::atomic<bool> stopping{false};
	std::atomic<int> requests{0};
	std::thread thread;
};
