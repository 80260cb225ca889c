#pragma once
// A counted value that a test holds for as long as it is in scope.

template <typename T, void (*Retain)(T), void (*Release)(T)>
struct HeldValue
{
	T value;
	explicit HeldValue(T v) : value(v) { Retain(value); }
	~HeldValue() { Release(value); }
	HeldValue(const HeldValue &) = delete;
	operator T() const { return value; }
};
