#include "ZelFileType.h"

#include "ZelList_ZelFileType.h"

#include "ZelModuleLog.h"

#include <cstring>
#include <mutex>

namespace
{

const zel::type::EnumerationValue fileTypes[] = {
	{ZelFileType_Any, "any", "Any File"},
	{ZelFileType_Audio, "audio", "Audio"},
	{ZelFileType_Image, "image", "Image"},
	{ZelFileType_Mesh, "mesh", "Projection Mesh"},
	{ZelFileType_Movie, "movie", "Movie"},
	{ZelFileType_Scene, "scene", "Scene"},
	{ZelFileType_Folder, "folder", "Folder"},
	{ZelFileType_Feed, "feed", "Feed"},
	{ZelFileType_App, "app", "App"},
	{ZelFileType_Data, "data", "Data"},
	{ZelFileType_Json, "json", "JSON"},
	{ZelFileType_Table, "table", "Table"},
	{ZelFileType_Xml, "xml", "XML"},
};

const uint32_t allowedFileTypes[] = {
	ZelFileType_Any, ZelFileType_Folder, ZelFileType_App, ZelFileType_Audio, ZelFileType_Feed, ZelFileType_Image,
	ZelFileType_Json, ZelFileType_Mesh, ZelFileType_Movie, ZelFileType_Scene, ZelFileType_Table, ZelFileType_Xml,
};

// Extensions are lower case and without dots; one may belong to several kinds.
const char extensionTable[] = R"({
	"audio" : [ "wav", "aif", "aiff", "mp3", "mp2", "aac", "m4a", "ac3", "3gp", "amr" ],
	"image" : [ "png", "jpeg", "jpg", "gif", "bmp", "exr", "hdr", "psd", "raw", "cr2", "dng", "dcr", "nef", "raf", "mos", "kdc", "tif", "tiff", "tga", "targa", "webp", "pct", "heic" ],
	"mesh" : [ "data" ],
	"movie" : [ "mov", "avi", "dv", "mpeg", "mpg", "mp2", "m4v", "mp4", "ogv", "gif", "qt" ],
	"scene" : [ "3ds", "dae", "obj", "dxf", "ply", "lwo", "lxo", "ac3d", "ms3d", "cob", "scn", "irr", "irrmesh", "mdl", "md2", "md3", "pk3", "mdc", "md5", "m3", "smd", "ter", "raw", "b3d", "q3d", "q3s", "nff", "off", "3dgs", "hmp", "ndo", "fbx", "blend", "stl" ],
	"feed" : [ "rss", "rdf" ],
	"app" : [ "app", "app/" ],
	"data" : [ "icc", "txt" ],
	"json" : [ "json" ],
	"table" : [ "csv", "tsv" ],
	"xml" : [ "xml" ],
})";

/// The parsed table, made once and kept for the process.
json_object *table()
{
	static std::once_flag once;
	static json_object *parsed = nullptr;
	std::call_once(once, []
	{
		parsed = json_tokener_parse(extensionTable);
		if (!parsed)
			ZEL_LOG_ERROR("Couldn't parse the table of file extensions.");
	});
	return parsed;
}

bool equalIgnoringAsciiCase(const char *a, const char *b)
{
	for (;; ++a, ++b)
	{
		char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
		char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
		if (x != y)
			return false;
		if (!x)
			return true;
	}
}

}

ZEL_ENUMERATION_DEFINE(ZelFileType, zel::type::Enumeration(fileTypes, ZelFileType_Any, zel::type::OutOfRange::DefaultKey, allowedFileTypes))
ZEL_TYPE_MODULE_DETAILS(ZelFileType, "File Type", "The type of information in a file.", "[]", "[\"ZelList_ZelFileType\"]")

extern "C" json_object *ZelFileType_getExtensions(ZelFileType type)
{
	json_object *extensions = nullptr;
	json_object *parsed = table();
	if (parsed && json_object_object_get_ex(parsed, ZelFileType_enumeration().getKey(type), &extensions))
		return extensions;
	return nullptr;
}

extern "C" bool ZelFileType_isFileOfType(const char *text, ZelFileType type)
{
	if (type == ZelFileType_Any)
		return true;
	if (!text)
		return false;
	const char *dot = strrchr(text, '.');
	if (!dot)
		return false;
	json_object *extensions = ZelFileType_getExtensions(type);
	size_t count = extensions ? json_object_array_length(extensions) : 0;
	for (size_t i = 0; i < count; ++i)
		if (equalIgnoringAsciiCase(dot + 1, json_object_get_string(json_object_array_get_idx(extensions, i))))
			return true;
	return false;
}
