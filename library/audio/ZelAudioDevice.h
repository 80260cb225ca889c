#pragma once
/**
 * The audio device value types: ZelAudioInputDevice and ZelAudioOutputDevice,
 * descriptions of an audio device, complete or partial. The two have the same
 * fields and functions; only the words "input" and "output" of their
 * summaries differ.
 *
 * Value types (ZelTypeConvention.h) passed by value. As a description of a
 * present device every field is set and channelCount is at least 1; as a
 * selector (a port value, JSON) any field may be unspecified: id -1, an empty
 * or NULL text, a channel count of 0. The two texts are reference counted:
 * _retain and _release count references on both; _make and _makeFromJson
 * give texts that nobody holds yet.
 *
 * Threads: any function from any thread. Nothing fails or logs.
 */

#include "ZelText.h"
#include "ZelTypeConvention.h"

#include <cstdint>

/// Declares the device type `Device` and its functions.
#define ZEL_AUDIO_DEVICE_DECLARE(Device)                                                                              \
	struct Device                                                                                                     \
	{                                                                                                                 \
		int64_t id;           /* the audio library's device index; -1 = unspecified */                             \
		ZelText modelUid;     /* the device's model; NULL or empty = unspecified */                                 \
		ZelText name;         /* NULL or empty = unspecified */                                                     \
		int64_t channelCount; /* channels of the device's direction; 0 = unspecified (below 1: not resolved) */     \
	};                                                                                                                \
	ZEL_MODULE_DETAILS_DECLARE(Device)                                                                                \
	extern "C" {                                                                                                      \
	/* The value of the four fields, taken as they are (the texts are neither copied nor retained). */              \
	Device Device##_make(int64_t id, ZelText modelUid, ZelText name, int64_t channelCount);                          \
	/* Each of "id", "modelUid", "name", "channelCount" read by its type; an absent key: unspecified. */           \
	Device Device##_makeFromJson(json_object *json);                                                                  \
	/* An object holding only the specified fields (texts whenever not NULL). */                                    \
	json_object *Device##_getJson(Device value);                                                                      \
	char *Device##_getString(Device value);                                                                           \
	/* A sentence describing the selector or the device (malloc'ed). */                                             \
	char *Device##_getSummary(Device value);                                                                          \
	/* A label for menus: the name, "Device #<id>", the model or "Default" (malloc'ed). */                          \
	char *Device##_getShortSummary(Device value);                                                                     \
	/* Equal id, model, name (ZelText_areEqual) and channel count. */                                               \
	bool Device##_areEqual(Device a, Device b);                                                                       \
	/* By id only. */                                                                                                 \
	bool Device##_isLessThan(Device a, Device b);                                                                     \
	void Device##_retain(Device value);                                                                               \
	void Device##_release(Device value);                                                                              \
	}
