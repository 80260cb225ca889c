// Process entry. The composition is not linked into the program yet, so the
// executable only explains its command line.

#include <cstdio>

int main(int argc, char **argv)
{
	printf("Usage: %s [options]\n", argc > 0 ? argv[0] : "qoba");
	printf("Options:\n");
	printf("  %-41s%s\n", "--help", "Display this information.");
	printf("  %-41s%s\n", "--zel-licenses", "Display license information.");
	return 0;
}
