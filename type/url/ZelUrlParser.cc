#include "ZelUrlParser.h"

#include <http_parser.h>

#include <string>

namespace zel::url
{
namespace
{

UrlField fieldOf(const http_parser_url &u, int field)
{
	UrlField f;
	if (u.field_set & (1 << field))
	{
		f.present = true;
		f.offset = u.field_data[field].off;
		f.length = u.field_data[field].len;
	}
	return f;
}

bool parseStock(const char *url, size_t length, http_parser_url &u)
{
	http_parser_url_init(&u);
	return http_parser_parse_url(url, length, 0, &u) == 0;
}

/// The offset just after "scheme://" when the text has a scheme of letters
/// followed by "//" and then no host ("/", "?", "#" or the end); else 0.
size_t hostlessAuthorityStart(const char *url, size_t length)
{
	size_t i = 0;
	while (i < length && ((url[i] >= 'a' && url[i] <= 'z') || (url[i] >= 'A' && url[i] <= 'Z')))
		++i;
	if (i == 0 || i + 3 > length || url[i] != ':' || url[i + 1] != '/' || url[i + 2] != '/')
		return 0;
	size_t after = i + 3;
	if (after == length || url[after] == '/' || url[after] == '?' || url[after] == '#')
		return after;
	return 0;
}

}

bool parseUrl(const char *url, size_t length, UrlFields &fields)
{
	if (!url || length == 0 || length > 65535)
		return false;

	http_parser_url u;
	size_t insertAt = 0;
	if (!parseStock(url, length, u))
	{
		// The stock splitter wants a host after "scheme://". Split a copy with a
		// one-letter host put in, then take the host out again.
		insertAt = hostlessAuthorityStart(url, length);
		if (insertAt == 0 || length + 1 > 65535)
			return false;
		std::string withHost(url, length);
		withHost.insert(insertAt, 1, 'h');
		if (!parseStock(withHost.data(), withHost.size(), u))
			return false;
		if (!(u.field_set & (1 << UF_HOST)) || u.field_data[UF_HOST].off != insertAt || u.field_data[UF_HOST].len != 1
			|| (u.field_set & ((1 << UF_PORT) | (1 << UF_USERINFO))))
			return false;
		u.field_set &= ~(1 << UF_HOST);
		for (int field = 0; field < UF_MAX; ++field)
			if ((u.field_set & (1 << field)) && u.field_data[field].off > insertAt)
				u.field_data[field].off -= 1;
	}

	fields = UrlFields();
	fields.scheme = fieldOf(u, UF_SCHEMA);
	fields.host = fieldOf(u, UF_HOST);
	fields.port = fieldOf(u, UF_PORT);
	fields.path = fieldOf(u, UF_PATH);
	fields.query = fieldOf(u, UF_QUERY);
	fields.fragment = fieldOf(u, UF_FRAGMENT);
	fields.userInfo = fieldOf(u, UF_USERINFO);
	fields.portNumber = fields.port.present ? u.port : 0;
	return true;
}

}
