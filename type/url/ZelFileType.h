#pragma once
/**
 * ZelFileType: the kind of information a file holds, with the file-name
 * extensions of each kind. An enumeration of the value-type convention
 * (ZelEnumeration.h); default "any"; a value outside the table gives "any"
 * and "Any File". The allowed values are 12 of the 13 (not "data"), in the
 * order any, folder, app, audio, feed, image, json, mesh, movie, scene,
 * table, xml.
 *
 * The extension table is parsed once, on first use (thread-safe), and then
 * only read. Every function may run on any thread.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelFileType : uint32_t
{
	ZelFileType_Any = 0,    ///< "any", "Any File"
	ZelFileType_Audio = 1,  ///< "audio", "Audio"
	ZelFileType_Image = 2,  ///< "image", "Image"
	ZelFileType_Mesh = 3,   ///< "mesh", "Projection Mesh"
	ZelFileType_Movie = 4,  ///< "movie", "Movie"
	ZelFileType_Scene = 5,  ///< "scene", "Scene"
	ZelFileType_Folder = 6, ///< "folder", "Folder"
	ZelFileType_Feed = 7,   ///< "feed", "Feed"
	ZelFileType_App = 8,    ///< "app", "App"
	ZelFileType_Data = 9,   ///< "data", "Data"
	ZelFileType_Json = 10,  ///< "json", "JSON"
	ZelFileType_Table = 11, ///< "table", "Table"
	ZelFileType_Xml = 12,   ///< "xml", "XML"
};

ZEL_ENUMERATION_DECLARE(ZelFileType)

extern "C" {

/// Whether the extension of `text` (a path or URL, taken unchanged: the bytes
/// after its last ".") is one of the kind's, ignoring ASCII case. "any"
/// matches every text (NULL included); a text without "." and the kind
/// "folder" match nothing else.
bool ZelFileType_isFileOfType(const char *text, ZelFileType type);
/// The kind's JSON array of extensions, owned by the table (neither kept nor
/// put by the caller), or NULL for a kind without extensions.
json_object *ZelFileType_getExtensions(ZelFileType type);

}
