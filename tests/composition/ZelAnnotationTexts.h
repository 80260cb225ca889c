#pragma once
// The annotations of a generated class's parameters as one line each:
// "role type details", or "role details" for an event parameter.

#include "ZelParameterAnnotations.h"

#include <string>
#include <vector>

namespace zel::test
{

inline std::vector<std::string> annotationTexts(const zel::node::ParameterAnnotations &annotations)
{
	std::vector<std::string> lines;
	for (size_t i = 0; i < annotations.count; ++i)
	{
		const zel::node::ParameterAnnotation &a = annotations.parameters[i];
		lines.push_back(std::string(a.role) + (a.type ? std::string(" ") + a.type : "") + " " + a.details);
	}
	return lines;
}

}
