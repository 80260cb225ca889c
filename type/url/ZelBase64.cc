#include "ZelBase64.h"

#include <cstdlib>

ZEL_MODULE_DETAILS(ZelBase64, "{\"title\":\"ZelBase64\"}")

namespace
{

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+')
		return 62;
	if (c == '/')
		return 63;
	return -1;
}

}

extern "C" char *ZelBase64_encode(uint64_t byteCount, const char *bytes)
{
	if (!bytes)
		byteCount = 0;
	if (byteCount > (UINT64_MAX - 1) / 4 * 3 - 3)
		return static_cast<char *>(calloc(1, 1));
	uint64_t length = (byteCount + 2) / 3 * 4;
	char *text = static_cast<char *>(malloc(length + 1));
	if (!text)
		return nullptr;
	const unsigned char *in = reinterpret_cast<const unsigned char *>(bytes);
	char *out = text;
	uint64_t i = 0;
	for (; i + 3 <= byteCount; i += 3)
	{
		uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
		*out++ = alphabet[(group >> 18) & 63];
		*out++ = alphabet[(group >> 12) & 63];
		*out++ = alphabet[(group >> 6) & 63];
		*out++ = alphabet[group & 63];
	}
	uint64_t rest = byteCount - i;
	if (rest > 0)
	{
		uint32_t group = in[i] << 16;
		if (rest == 2)
			group |= in[i + 1] << 8;
		*out++ = alphabet[(group >> 18) & 63];
		*out++ = alphabet[(group >> 12) & 63];
		*out++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
		*out++ = '=';
	}
	*out = 0;
	return text;
}

extern "C" char *ZelBase64_decode(const char *text, uint64_t *decodedLength)
{
	if (!text)
		text = "";
	uint64_t characters = 0;
	for (const char *p = text; *p; ++p)
		++characters;
	char *bytes = static_cast<char *>(malloc(characters / 4 * 3 + 3));
	uint64_t length = 0;
	if (bytes)
	{
		uint32_t group = 0;
		int pending = 0;
		for (const char *p = text; *p; ++p)
		{
			if (*p == '\n' || *p == '\\')
				continue;
			int value = valueOf(*p);
			if (value < 0)
				break;
			group = (group << 6) | static_cast<uint32_t>(value);
			if (++pending == 4)
			{
				bytes[length++] = static_cast<char>(group >> 16);
				bytes[length++] = static_cast<char>(group >> 8);
				bytes[length++] = static_cast<char>(group);
				group = 0;
				pending = 0;
			}
		}
		if (pending == 2)
			bytes[length++] = static_cast<char>(group >> 4);
		else if (pending == 3)
		{
			bytes[length++] = static_cast<char>(group >> 10);
			bytes[length++] = static_cast<char>(group >> 2);
		}
	}
	if (decodedLength)
		*decodedLength = length;
	return bytes;
}
