#include "ZelKeyboardLayout.h"

#include "ZelModifierKey.h"
#include "ZelTypeConvention.h"

namespace zel::input
{

namespace
{

/// What a US keyboard types for a virtual key code: plain and with Shift.
struct UsKey
{
	int code;
	const char *plain;
	const char *shifted;
};

const UsKey usKeys[] = {
	{0, "a", "A"}, {1, "s", "S"}, {2, "d", "D"}, {3, "f", "F"}, {4, "h", "H"}, {5, "g", "G"},
	{6, "z", "Z"}, {7, "x", "X"}, {8, "c", "C"}, {9, "v", "V"}, {11, "b", "B"}, {12, "q", "Q"},
	{13, "w", "W"}, {14, "e", "E"}, {15, "r", "R"}, {16, "y", "Y"}, {17, "t", "T"}, {18, "1", "!"},
	{19, "2", "@"}, {20, "3", "#"}, {21, "4", "$"}, {22, "6", "^"}, {23, "5", "%"}, {24, "=", "+"},
	{25, "9", "("}, {26, "7", "&"}, {27, "-", "_"}, {28, "8", "*"}, {29, "0", ")"}, {30, "]", "}"},
	{31, "o", "O"}, {32, "u", "U"}, {33, "[", "{"}, {34, "i", "I"}, {35, "p", "P"}, {36, "\r", "\r"},
	{37, "l", "L"}, {38, "j", "J"}, {39, "'", "\""}, {40, "k", "K"}, {41, ";", ":"}, {42, "\\", "|"},
	{43, ",", "<"}, {44, "/", "?"}, {45, "n", "N"}, {46, "m", "M"}, {47, ".", ">"}, {48, "\t", "\t"},
	{49, " ", " "}, {50, "`", "~"}, {51, "\b", "\b"}, {53, "\x1b", "\x1b"}, {65, ".", "."},
	{67, "*", "*"}, {69, "+", "+"}, {71, "\x1b", "\x1b"}, {75, "/", "/"}, {76, "\x03", "\x03"},
	{78, "-", "-"}, {81, "=", "="}, {82, "0", "0"}, {83, "1", "1"}, {84, "2", "2"}, {85, "3", "3"},
	{86, "4", "4"}, {87, "5", "5"}, {88, "6", "6"}, {89, "7", "7"}, {91, "8", "8"}, {92, "9", "9"},
};

}

char *usKeyboardLayout(uint16_t code, uint64_t modifierFlags, uint32_t *)
{
	for (const UsKey &key : usKeys)
	{
		if (key.code != code)
			continue;
		char letter = key.plain[0];
		bool isLetter = key.plain[1] == '\0' && letter >= 'a' && letter <= 'z';
		if (isLetter && (modifierFlags & ZelModifierFlag_Command))
		{
			char control[2] = {static_cast<char>(letter & 0x1F), '\0'};
			return zel::type::copyText(control);
		}
		if (isLetter && (modifierFlags & ZelModifierFlag_Control))
			return zel::type::copyText(key.shifted);
		return zel::type::copyText(modifierFlags & ZelModifierFlag_Shift ? key.shifted : key.plain);
	}
	return zel::type::copyText("");
}

}
