// The font libraries keep a few blocks of their own past their last use
// (fontconfig's configuration parser, FreeType's colour-glyph loading) that
// no pointer of ours reaches; the leak checker is told to leave those two
// libraries' blocks alone in these tests. Every other leak is still reported.

extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libfontconfig.so\nleak:libfreetype.so\n";
}
