#pragma once
// Private: the PNP manufacturer codes, generated at build time from hwdata's
// pnp.ids by tools/pnp_table.py. Sorted by code (byte order), each code once.

#include <cstddef>

namespace zel::input
{

struct PnpIdEntry
{
	char code[4];     ///< three letters and a NUL
	const char *name; ///< the company's name, UTF-8
};

extern const PnpIdEntry pnpIdTable[];
extern const size_t pnpIdTableCount;

}
