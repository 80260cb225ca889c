// Fuzz target for image files: the bytes of a file of any format the codec
// library reads (or none) decoded, converted to the image's kind and made
// into a GPU image, as the image loader does for a file named by URL; and the
// scale factor that a file name's "@Nx" asks for.
//
// Input of "file": the file's bytes. Input of "name": a URL or path. The
// last byte picks the case.

#include "ZelFuzzSupport.h"

#include "ZelGlContext.h"
#include "ZelGlPool.h"
#include "ZelImageGet.h"

namespace
{

using namespace zel::fuzz;

void fileCase(FuzzedDataProvider &data)
{
	// Images of up to 256 x 256 pixels: a file that declares more is refused as a larger one is
	// by default, and each input stays quick (larger ones spend it allocating and clearing memory).
	static bool limited = (zel::image::setLargestPixelCount(uint64_t(1) << 16), true);
	(void)limited;
	std::vector<uint8_t> bytes = data.ConsumeRemainingBytes<uint8_t>();
	// The loader takes the bytes over (malloc'ed, freed with the image or at once).
	void *copy = malloc(bytes.size() + 1);
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	size_t lines = LogLines::instance().count();
	ZelImage image = ZelImage_getFromMemory(copy, uint32_t(bytes.size()), "fuzz@2x.img");
	if (!image)
	{
		if (LogLines::instance().count() == lines && ZelGlContext_getShared())
			fail("a file that gives no image gives no log line either");
		return;
	}
	ZelRetain(image);
	if (image->pixelsWide == 0 || image->pixelsHigh == 0 || image->scaleFactor != 2)
		fail("an image of no size, or without its name's scale factor");
	ZelRelease(image);
	// Idle textures are kept for a while: of the large images of other inputs they would add up.
	ZelGlContext_perform([](ZelGlContext context) { ZelGlPool_purge(context, 0); });
}

void nameCase(FuzzedDataProvider &data)
{
	std::string name = data.ConsumeRemainingBytesAsString();
	float scale = ZelImage_getScaleFactor(name.c_str());
	if (!(scale >= 1 && scale <= 9) || scale != float(int(scale)))
		fail("a scale factor outside 1 to 9", name, std::to_string(scale));
}

std::vector<Case> cases()
{
	return {{"file", fileCase}, {"name", nameCase}};
}

}

ZEL_FUZZ_TARGET(cases)
