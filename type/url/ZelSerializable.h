#pragma once
/**
 * ZelSerializable: the base of heap objects that have subclasses and still
 * travel as values. Objects serialise to JSON that names their class
 * ("type"), and are rebuilt from such JSON through a process-wide registry
 * of subclass makers.
 *
 * Ownership: the constructor registers the object with the reference
 * counting (ZelHeap.h) at a count of 0, with ZelSerializable::destroy as its
 * deallocator; holders retain and release it, and the last release deletes
 * it through its virtual destructor. Never delete a registered object directly.
 *
 * A concrete subclass:
 *   - lives in the global namespace (its "type" is its bare class name);
 *   - declares `static const std::string type` holding its class name;
 *   - provides `static ZelSerializable *makeFromJson(json_object *json)`;
 *   - registers at load, in its own source file after defining `type`:
 *       static bool MyClassRegistered = ZelSerializable::registerSubclass(MyClass::type, MyClass::makeFromJson);
 *   - overrides getJson by adding its members to the base's object, and
 *     implements getSummary, operator== and operator<.
 *
 * Registration is safe in any static-initialisation order (the map is made
 * on first use under a once-only guard). Registrations happen while the
 * program loads; afterwards lookups may run on any thread without a lock.
 * Registering while other threads look up is not supported.
 */

#include <json-c/json.h>

#include <string>

class ZelSerializable
{
public:
	/// Makes a new object of a subclass from its JSON; NULL without a "type"
	/// string member, or when no class is registered under that name.
	typedef ZelSerializable *(*Maker)(json_object *json);

	/// The base's registration name: empty.
	static const std::string type;

	/// Stores `maker` under `typeName`, replacing an earlier one. Returns true.
	static bool registerSubclass(std::string typeName, Maker maker);
	/// The object `json` describes, or NULL (not logged).
	static ZelSerializable *makeFromJson(json_object *json);
	/// The runtime's deallocator: deletes the object; nothing for NULL.
	static void destroy(void *object);

	ZelSerializable();
	ZelSerializable(const ZelSerializable &) = delete;
	ZelSerializable &operator=(const ZelSerializable &) = delete;

	/// A new JSON object; the base's holds "type": getType().
	virtual json_object *getJson();
	/// A malloc'ed summary the caller frees.
	virtual char *getSummary() = 0;
	virtual bool operator==(const ZelSerializable &other) = 0;
	virtual bool operator<(const ZelSerializable &other) = 0;
	virtual ~ZelSerializable();

	/// The object's dynamic class name, demangled, without namespaces; "" when
	/// it cannot be demangled. Worked out once per class (any thread); the
	/// name stays valid until the program ends.
	const std::string &getType() const;
};
