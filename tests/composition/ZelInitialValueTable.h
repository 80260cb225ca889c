#pragma once
// Every initial value of the application's composition, with its port's type
// (generated from composition/qoba.composition by initial_values_table.py).

#include <cstddef>

namespace zel::test
{

struct InitialValue
{
	const char *type;  ///< the port's type name
	const char *port;  ///< the port's identifier
	const char *json;  ///< the initial value's JSON text, byte for byte
};

extern const InitialValue initialValues[];
extern const size_t initialValueCount;

}
