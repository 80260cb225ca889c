#pragma once
// Holders and readers for the widget tests: held themes, layers and rendered
// layers, a group's children, and the uniforms of a layer's shader.

#include "ZelHeap.h"
#include "ZelLayer.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelRenderedLayers.h"
#include "ZelShader.h"
#include "ZelUiTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/// Holds one reference to any counted value for the scope.
struct Held
{
	const void *value;
	explicit Held(const void *v) : value(v) { ZelRetain(value); }
	~Held() { ZelRelease(value); }
	Held(const Held &) = delete;
	Held &operator=(const Held &) = delete;
};

/// A theme made from JSON text, held.
struct HeldTheme
{
	ZelUiTheme theme;
	explicit HeldTheme(ZelUiTheme t) : theme(t) { ZelUiTheme_retain(theme); }
	explicit HeldTheme(const char *jsonText)
	{
		json_object *json = json_tokener_parse(jsonText);
		theme = ZelUiTheme_makeFromJson(json);
		json_object_put(json);
		ZelUiTheme_retain(theme);
	}
	~HeldTheme() { ZelUiTheme_release(theme); }
	HeldTheme(const HeldTheme &) = delete;
	HeldTheme &operator=(const HeldTheme &) = delete;
	operator ZelUiTheme() const { return theme; }
};

/// Takes a malloc'ed text.
inline std::string taken(char *text)
{
	std::string s = text ? text : "(null)";
	free(text);
	return s;
}

inline std::vector<ZelLayer> childrenOf(ZelLayer group)
{
	std::vector<ZelLayer> children;
	ZelList_ZelSceneObject list = ZelSceneObject_getChildObjects(group);
	for (uint64_t i = 1; i <= ZelListGetCount_ZelSceneObject(list); ++i)
		children.push_back(ZelListGetValue_ZelSceneObject(list, i));
	return children;
}

inline std::string nameOf(ZelLayer layer)
{
	ZelText name = ZelSceneObject_getName(layer);
	return name ? name : "";
}

inline std::vector<std::string> namesOf(const std::vector<ZelLayer> &layers)
{
	std::vector<std::string> names;
	for (ZelLayer layer : layers)
		names.push_back(nameOf(layer));
	return names;
}

inline const ZelShaderUniformEntry *uniform(ZelLayer layer, const char *name)
{
	ZelShader shader = ZelSceneObject_getShader(layer);
	for (uint32_t i = 0; shader && i < shader->uniformEntryCount; ++i)
		if (strcmp(shader->uniformEntries[i].name, name) == 0)
			return &shader->uniformEntries[i];
	ADD_FAILURE() << "no uniform " << name << " on " << nameOf(layer);
	return nullptr;
}

inline double uniformReal(ZelLayer layer, const char *name)
{
	const ZelShaderUniformEntry *entry = uniform(layer, name);
	return entry ? entry->value.real : NAN;
}

inline ZelColor uniformColor(ZelLayer layer, const char *name)
{
	const ZelShaderUniformEntry *entry = uniform(layer, name);
	return entry ? ZelColor{entry->value.floats[0], entry->value.floats[1], entry->value.floats[2], entry->value.floats[3]} : ZelColor{};
}

/// A quad layer's drawn size: the shaders draw in the middle half of the quad.
inline ZelPoint2d shapeSize(ZelLayer layer)
{
	ZelTransform t = ZelSceneObject_getTransform(layer);
	return ZelPoint2d{t.scale.x / 2, t.scale.y / 2};
}

inline ZelPoint2d centreOf(ZelLayer layer)
{
	ZelPoint3d t = ZelSceneObject_getTranslation(layer);
	return ZelPoint2d{t.x, t.y};
}

inline void expectColor(ZelColor actual, ZelColor expected, const std::string &what)
{
	EXPECT_NEAR(actual.r, expected.r, 1e-6) << what;
	EXPECT_NEAR(actual.g, expected.g, 1e-6) << what;
	EXPECT_NEAR(actual.b, expected.b, 1e-6) << what;
	EXPECT_NEAR(actual.a, expected.a, 1e-6) << what;
}

/// Colour uniforms are stored premultiplied.
inline ZelColor premultiplied(ZelColor c)
{
	return ZelColor{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}
