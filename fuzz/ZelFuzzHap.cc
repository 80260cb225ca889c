// Fuzz target for Hap frames: a stored sample (section headers, plain,
// Snappy and chunked payloads, one or two textures) unpacked against the kind
// and size its track declares, and frames of any planes, formats and sizes
// made into images on the GPU (when there is one).
//
// Input: the kind (a byte: one of the four kinds, 'HapA', or any code), the
// declared width and height (two little-endian 16-bit numbers), then the
// sample; the last byte picks the case.

#include "ZelFuzzSupport.h"

#include "ZelGlContext.h"
#include "ZelHapFrame.h"

namespace
{

using namespace zel::fuzz;

uint32_t kindOf(uint8_t choice)
{
	static const uint32_t kinds[] = {ZelHapFourCc('H', 'a', 'p', '1'), ZelHapFourCc('H', 'a', 'p', '5'), ZelHapFourCc('H', 'a', 'p', 'Y'),
									 ZelHapFourCc('H', 'a', 'p', 'M'), ZelHapFourCc('H', 'a', 'p', 'A')};
	return choice < 5 ? kinds[choice] : ZelHapFourCc('H', 'a', 'p', char(choice));
}

/// Bytes of a plane of 4x4 blocks.
size_t blocks(uint32_t width, uint32_t height)
{
	return size_t((width + 3) / 4) * ((height + 3) / 4);
}

/// Unpacks the sample; a frame that unpacks holds what its kind needs at its
/// size, one that does not holds nothing and was logged once.
bool unpack(FrontReader &in, ZelHapFrame &frame)
{
	uint32_t kind = kindOf(uint8_t(in.take(1)));
	uint32_t width = uint32_t(in.take(2)), height = uint32_t(in.take(2));
	size_t lines = LogLines::instance().count();
	bool unpacked = ZelHapFrame_unpack(in.rest(), in.restSize(), kind, width, height, &frame);
	expectLogLines(lines, unpacked ? 0 : 1, "a sample unpacked, or refused, with another number of log lines than one per refusal");
	if (!unpacked)
	{
		if (!frame.planes.empty())
			fail("a refused sample left planes");
		return false;
	}
	bool twoPlanes = kind == ZelHapFourCc('H', 'a', 'p', 'M');
	if (frame.planes.size() != (twoPlanes ? 2u : 1u))
		fail("an unpacked frame holds another number of planes than its kind");
	size_t blockBytes[] = {kind == ZelHapFourCc('H', 'a', 'p', '1') ? 8u : 16u, 8u};
	for (size_t i = 0; i < frame.planes.size(); ++i)
		if (frame.planes[i].data.size() != blocks(width, height) * blockBytes[i])
			fail("an unpacked plane is not of its size in blocks", std::to_string(frame.planes[i].data.size()));
	return true;
}

/// An image of a frame has the frame's size, or there is none.
void draw(const ZelHapFrame &frame)
{
	if (!ZelGlContext_getShared() || size_t(frame.width) * frame.height > 512 * 512)
		return;
	ZelImage image = ZelHapFrame_makeImage(frame);
	if (!image)
		return;
	ZelRetain(image);
	if (image->pixelsWide != frame.width || image->pixelsHigh != frame.height)
		fail("a Hap image is not of its frame's size");
	ZelRelease(image);
}

void unpackCase(FuzzedDataProvider &data)
{
	std::vector<uint8_t> bytes = data.ConsumeRemainingBytes<uint8_t>();
	FrontReader in(bytes.data(), bytes.size());
	ZelHapFrame frame;
	unpack(in, frame);
}

void drawCase(FuzzedDataProvider &data)
{
	std::vector<uint8_t> bytes = data.ConsumeRemainingBytes<uint8_t>();
	FrontReader in(bytes.data(), bytes.size());
	ZelHapFrame frame;
	if (unpack(in, frame))
		draw(frame);
}

/// A frame made up: any kind, size, number of planes, pixel formats and plane
/// lengths, as no unpacked sample has them. Drawing reads no byte beyond a plane.
void frameCase(FuzzedDataProvider &data)
{
	static const uint32_t formats[] = {ZelHapFourCc('D', 'X', 't', '1'), ZelHapFourCc('D', 'X', 'T', '5'), ZelHapFourCc('D', 'Y', 't', '5'),
									   ZelHapFourCc('D', 'Y', 't', 'A'), ZelHapFourCc('R', 'G', 'A', '1'), ZelHapFourCc('C', 'C', 'X', 'Y')};
	ZelHapFrame frame;
	frame.codecSubType = kindOf(data.ConsumeIntegral<uint8_t>());
	frame.width = data.ConsumeIntegralInRange<uint32_t>(0, 70);
	frame.height = data.ConsumeIntegralInRange<uint32_t>(0, 70);
	if (data.ConsumeIntegralInRange<int>(0, 15) == 0)
		frame.width = data.ConsumeIntegral<uint32_t>();
	size_t planes = data.ConsumeIntegralInRange<size_t>(0, 3);
	for (size_t i = 0; i < planes; ++i)
	{
		ZelHapPlane plane;
		plane.pixelFormat = data.ConsumeBool() ? data.PickValueInArray(formats) : data.ConsumeIntegral<uint32_t>();
		size_t wanted = blocks(frame.width % 65536, frame.height) * (data.ConsumeBool() ? 8 : 16);
		size_t length = data.ConsumeBool() ? wanted : data.ConsumeIntegralInRange<size_t>(0, wanted + 32);
		plane.data = data.ConsumeBytes<uint8_t>(length);
		plane.data.resize(std::min(length, size_t(1) << 20));
		frame.planes.push_back(std::move(plane));
	}
	draw(frame);
}

std::vector<Case> cases()
{
	return {{"unpack", unpackCase}, {"draw", drawCase}, {"frame", frameCase}};
}

}

ZEL_FUZZ_TARGET(cases)
