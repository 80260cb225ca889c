/*
 * Turns a 32-bit status code into an English text for a log line. A constant table, built at
 * compile time, pairs codes with sentences; codes that spell four characters are packed into the
 * same signed integers as the numeric ones, so one scan serves both kinds. When no row matches,
 * the code itself is shown, as four quoted characters if its bytes are all printable and in
 * decimal otherwise. The table is never written, so calls need neither a lock nor any set-up.
 */
#include "ZelOsStatus.h"

#include <cstdlib>
#include <cstring>

ZEL_MODULE_DETAILS(ZelOsStatus, "{\"title\":\"ZelOsStatus\",\"dependencies\":[\"CoreFoundation.framework\"]}")

namespace
{

// Packs four characters into one code with the first in the highest byte, so "what" (0x77, 0x68,
// 0x61, 0x74) becomes 0x77686174, or 2003329396. The parameter is a reference to an array of five,
// so a literal that isn't four characters plus its terminating zero doesn't compile. A space
// counts as a character, as in "run ".
constexpr int32_t fourCharacterCode(const char (&text)[5])
{
	// Each character passes through unsigned char first: plain char may be signed, and a byte from
	// 0x80 up would then fill the higher bytes with ones. The shifts work on uint32_t to keep them
	// clear of a sign bit; only the finished value becomes int32_t, the type that is compared.
	return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24)
								| (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16)
								| (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8)
								| static_cast<uint32_t>(static_cast<unsigned char>(text[3])));
}

// One row of the table. It is a plain aggregate of constants, which lets the table be constexpr,
// with nothing to construct when the program loads.
struct StatusText
{
	// Signed like the incoming code, so negative codes and packed characters are compared
	// directly.
	int32_t code;
	// Points to a string literal, so it must not be handed to a caller who will free it; the
	// lookup returns a copy.
	const char *text;
};

// The first row with an equal code decides.
constexpr StatusText statusTexts[] = {
	// General file and status codes
	{0, "(no error)"},
	{-37, "Bad file name"},
	{-43, "File not found"},
	// Launch Services
	{-10660, "The app cannot be run when inside a Trash folder"},
	{-10661, "No compatible executable was found"},
	{-10662, "An item attribute value could not be found with the specified name"},
	{-10663, "The attribute is not settable"},
	{-10664, "The app is incompatible with the current OS"},
	{-10665, "The Rosetta environment was required not available"},
	{-10666, "Objective-C garbage collection not supported"},
	{-10810, "Unexpected internal error"},
	{-10811, "Item needs to be an application, but is not"},
	{-10812, "Not used in 10.2 and later"},
	{-10813, "Data of the desired type is not available (for example, there is no kind string)"},
	{-10814, "No application claims the file"},
	{-10815, "Don't know anything about the type of the item"},
	{-10816, "Not used in 10.3 and later"},
	{-10817, "Not used in 10.4 and later"},
	{-10818, "The application is already being launched"},
	{-10819, "Not used in 10.3 and later"},
	{-10820, "Not used in 10.3 and later"},
	{-10821, "Not used in 10.2 and later"},
	{-10822, "The server process (registration and recent items) is not available"},
	{-10823, "The extension visibility on this item cannot be changed"},
	{-10824, "The item contains no registration info"},
	{-10825, "The app cannot run on the current OS version"},
	{-10826, "User doesn't have permission to launch the app (managed networks)"},
	{-10827, "The executable is missing"},
	{-10828, "The Classic environment was required but is not available"},
	{-10829, "The app cannot run simultaneously in two different sessions"},
	// Core Video
	{-6661, "At least one of the arguments passed in is not valid. Either out of range or the wrong type."},
	{-6662, "The allocation for a buffer or buffer pool failed. Most likely because of lack of resources."},
	{-6663, "Unsupported."},
	{-6670, "The display specified when creating a display link is invalid."},
	{-6671, "The specified display link is already running."},
	{-6672, "The specified display link is not running."},
	{-6673, "No callback registered for the specified display link. You must set either the output callback or both the render and display callbacks."},
	{-6680, "The requested pixelformat is not supported for the CVBuffer type."},
	{-6681, "The requested size (most likely too big) is not supported for the CVBuffer type."},
	{-6682, "A CVBuffer cannot be created with the given attributes."},
	{-6683, "The Buffer cannot be used with OpenGL as either its size, pixelformat or attributes are not supported by OpenGL."},
	{-6684, "The Buffer cannot be used with Metal as either its size, pixelformat or attributes are not supported by Metal."},
	{-6689, "The allocation request failed because it would have exceeded a specified allocation threshold."},
	{-6690, "The allocation for the buffer pool failed. Most likely because of lack of resources. Check if your parameters are in range."},
	{-6691, "A CVBufferPool cannot be created with the given attributes."},
	{-6692, "A scan hasn't completely traversed the CVBufferPool due to a concurrent operation. The client can retry the scan."},
	// Camera and video capture hardware (four-character codes)
	{fourCharacterCode("run "), "The function call requires that the hardware be stopped but it isn't."},
	{fourCharacterCode("stop"), "The function call requires that the hardware be running but it isn't."},
	{fourCharacterCode("what"), "The function call failed while doing something that doesn't provide any error messages."},
	{fourCharacterCode("who?"), "The object doesn't know about the property at the given address."},
	{fourCharacterCode("!siz"), "An improperly sized buffer was provided when accessing the data of a property."},
	{fourCharacterCode("nope"), "The requested operation couldn't be completed."},
	{fourCharacterCode("!obj"), "The object ID passed to the function doesn't map to a valid object."},
	{fourCharacterCode("!dev"), "The device ID passed to the function doesn't map to a valid device."},
	{fourCharacterCode("!str"), "The stream ID passed to the function doesn't map to a valid stream."},
	{fourCharacterCode("unop"), "The object doesn't support the requested operation."},
	{fourCharacterCode("deny"), "The function call failed because because access been suspended by the system."},
	{fourCharacterCode("!dat"), "The stream doesn't support the requested format."},
	{fourCharacterCode("!hog"), "The requested operation can't be completed because the process doesn't have permission."},
	{fourCharacterCode("!stt"), "The stream is not in a state that allows the requested operation."},
	{fourCharacterCode("!buf"), "Not enough buffer space."},
	// Graphics services
	{1000, "Failure."},
	{1001, "Illegal argument."},
	{1002, "Invalid connection."},
	{1003, "Invalid context."},
	{1004, "Cannot complete."},
	{1006, "Not implemented."},
	{1007, "Range check."},
	{1008, "Type check."},
	{1010, "Invalid operation."},
	{1011, "None available."},
	// Code signing
	{-67072, "unimplemented code signing feature"},
	{-67071, "invalid API object reference"},
	{-67070, "invalid or inappropriate API flag(s) specified"},
	{-67069, "a required pointer argument was NULL"},
	{-67068, "cannot find code object on disk"},
	{-67067, "cannot locate guests using this attribute set"},
	{-67066, "given attribute values are invalid"},
	{-67065, "host has no guest with the requested attributes"},
	{-67064, "ambiguous guest selection (host has multiple guests with these attribute values)"},
	{-67063, "code identity has been invalidated"},
	{-67062, "code object is not signed at all"},
	{-67061, "invalid signature (code or signature have been modified)"},
	{-67060, "the code cannot be read by the verifier (file system permissions etc.)"},
	{-67059, "unsupported type or version of signature"},
	{-67058, "a required plist file or resource is malformed"},
	{-67057, "resources are present but not sealed by signature"},
	{-67056, "code has no resources but signature indicates they must be present"},
	{-67055, "the sealed resource directory is invalid"},
	{-67054, "a sealed resource is missing or invalid"},
	{-67053, "invalid resource rule(s)"},
	{-67052, "invalid or corrupted code requirement(s)"},
	{-67051, "unsupported type or version of code requirement(s)"},
	{-67050, "code failed to satisfy specified code requirement(s)"},
	{-67049, "object file format unrecognized, invalid, or unsuitable"},
	{-67048, "internal error in Code Signing subsystem"},
	{-67047, "code rejected its host"},
	{-67046, "attempt to specify guest of code that is not a host"},
	{-67045, "invalid or unsupported format for signature"},
	{-67044, "host protocol violation - absolute guest path required"},
	{-67043, "host protocol violation - contradictory hosting modes"},
	{-67042, "host protocol violation - operation not allowed with/for a dedicated guest"},
	{-67041, "host protocol violation - proxy hosting not engaged"},
	{-67040, "host protocol violation - invalid guest state change request"},
	{-67039, "host protocol violation - unrecognized guest attribute"},
	{-67037, "invalid operation for this code object"},
	{-67036, "signature too large to embed (size limitation of on-disk representation)"},
	{-67035, "host protocol violation - invalid guest hash"},
	{-67034, "the code on disk does not match what is running"},
	{-67033, "permission to use a database denied"},
	{-67032, "cannot access a database"},
	{-67031, "permission to use the signature database denied"},
	{-67030, "cannot access the signature database"},
	{-67029, "host protocol violation - invalid guest attribute"},
	{-67028, "invalid Info.plist (plist or signature have been modified)"},
	{-67027, "the code has no main executable file"},
	{-67026, "bundle format unrecognized, invalid, or unsuitable"},
	{-67025, "no matches for search or update operation"},
	{-67024, "file created by a sandboxed app cannot be opened or run"},
	{-67023, "presented data is out of date"},
	{-67022, "a system database or file is corrupt"},
	{-67021, "invalid resource directory (directory or signature have been modified)"},
	{-67020, "nested code is unsigned"},
	{-67019, "nested code is modified or invalid"},
	{-67018, "monitor callback returned invalid value"},
	{-67017, "the signing helper tool cannot be found or used"},
	{-67016, "operation was vetoed"},
	{-67015, "library validation flag cannot be used with an i386 binary"},
	{-67014, "unsupported resource found (something not a directory, file or symlink)"},
	{-67013, "the main executable or Info.plist must be a regular file (no symlinks, etc.)"},
	{-67012, ".DS_Store files cannot be a symlink "},
	{-67011, "unsealed contents present in the root directory of an embedded framework"},
	{-67010, "resource envelope is obsolete (custom omit rules)"},
	{-67009, "resource envelope is obsolete (version 1 signature)"},
	{-67008, "bundle format is ambiguous (could be app or framework)"},
	{-67007, "main executable failed strict validation"},
	{-67006, "operation was terminated by explicit cancellation"},
};

// Stops the build when rows are added or removed without updating 137. It checks the count alone:
// a second row for the same code would pass here and never be reached.
static_assert(sizeof statusTexts / sizeof statusTexts[0] == 137, "one row per known code");

}

// The order of the attempts matters. "nope" is printable, yet gets its sentence because the table
// is searched first; 0x666D743F has no row and comes out as 'fmt?' in quotes. -67038 has no row
// either, and its highest byte is 0xFF, so it is written in decimal.
extern "C" char *ZelOsStatus_getText(int32_t code)
{
	// A linear scan, since the rows are grouped by subsystem and not sorted by code. strdup gives
	// the caller a string of its own to free, as the formatted results below are; row.text itself
	// is constant memory.
	for (const StatusText &row : statusTexts)
		if (row.code == code)
			return strdup(row.text);

	// The same bits as an unsigned number, so that the right shifts below bring in zeros whatever
	// the sign: -1 becomes 0xFFFFFFFF.
	uint32_t bits = static_cast<uint32_t>(code);
	// Has no terminating zero, so it can't be printed as a C string, only character by character.
	char characters[4];
	bool printable = true;
	for (int i = 0; i < 4; ++i)
	{
		// The reverse of fourCharacterCode: the shift is 24, 16, 8, then 0, so 0x666D743F gives
		// "f", "m", "t", "?" in reading order.
		characters[i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
		// Printable ASCII runs from 0x20 (space) to 0x7E ("~"). One byte outside it settles the
		// answer, because the flag is carried through the &&. A byte from 0x80 up fails whether
		// char is signed (it is negative, so below 0x20) or unsigned (it is above 0x7E).
		printable = printable && characters[i] >= 0x20 && characters[i] <= 0x7E;
	}
	// The quotes make a space at either end of the code visible.
	if (printable)
		return zel::type::formatText("'%c%c%c%c'", characters[0], characters[1], characters[2], characters[3]);
	// Small numbers without a row end here too: 1005 is 0x000003ED, whose leading zero bytes
	// aren't printable, so the text is "1005".
	return zel::type::formatText("%d", code);
}
