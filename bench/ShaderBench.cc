// One draw's shader binding: activation (uniforms, texture, program made
// current) and deactivation, beside the same GL calls made directly as the
// baseline. items_per_second is bindings per second.

#include "ZelShader.h"

#include <benchmark/benchmark.h>

namespace
{
// Fixture owns one shader and one image with the uniforms stored once, so the loops repeat only
// the binding. Both benchmarks check for the shared context before building a Fixture, then run
// their loops inside ZelGlContext_perform. The baseline activates the shader once to learn its
// program name, then issues its GL calls on that program.
const char *fragment = "#version 120\nuniform vec4 color;\nuniform float alpha;\nuniform sampler2D texture;\nvarying vec2 fragmentTextureCoordinate;\n"
					   "void main() { gl_FragColor = texture2D(texture, fragmentTextureCoordinate) * color * alpha; }";

struct Fixture
{
	ZelShader shader = ZelShader_make("bench");
	ZelImage image = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 4, 4);
	Fixture()
	{
		ZelShader_retain(shader);
		ZelImage_retain(image);
		ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, fragment);
		ZelShader_setUniform_ZelColor(shader, "color", ZelColor{1, 1, 1, 1});
		// Scales the sampled colour by 0.5, since color is all ones; the baseline sends the same
		// values.
		ZelShader_setUniform_ZelReal(shader, "alpha", 0.5);
		ZelShader_setUniform_ZelImage(shader, "texture", image);
	}
	~Fixture()
	{
		ZelShader_release(shader);
		ZelImage_release(image);
	}
};
}

static void BM_ShaderActivateDeactivate(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	Fixture fixture;
	ZelGlContext_perform([&](ZelGlContext context) {
		for (auto _ : state)
		{
			ZelGlProgram program;
			if (!ZelShader_activate(fixture.shader, ZelMesh_IndividualTriangles, context, &program))
			{
				state.SkipWithError("activation failed");
				// SkipWithError doesn't leave the loop by itself.
				break;
			}
			ZelShader_deactivate(fixture.shader, ZelMesh_IndividualTriangles, context);
		}
		// Runs once the loop has ended, so this wait isn't in the measured time.
		glFinish();
	});
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderActivateDeactivate);

// The baseline: the same program, uniforms and texture set with plain GL calls.
static void BM_ShaderBindingWithPlainGl(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	Fixture fixture;
	ZelGlContext_perform([&](ZelGlContext context) {
		ZelGlProgram program;
		if (!ZelShader_activate(fixture.shader, ZelMesh_IndividualTriangles, context, &program))
		{
			state.SkipWithError("activation failed");
			return;
		}
		ZelShader_deactivate(fixture.shader, ZelMesh_IndividualTriangles, context);
		GLuint name = program.programName;
		for (auto _ : state)
		{
			glUseProgram(name);
			// Locations are looked up by name in each pass, so the lookups count towards the
			// baseline.
			glUniform4f(glGetUniformLocation(name, "color"), 1, 1, 1, 1);
			glUniform1f(glGetUniformLocation(name, "alpha"), 0.5f);
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, fixture.image->glTextureName);
			glUniform1i(glGetUniformLocation(name, "texture"), 0);
			glBindTexture(GL_TEXTURE_2D, 0);
		}
		glFinish();
		// The loop changed the current program and texture binding without going through
		// ZelShader.
		ZelShader_resetContext(context);
	});
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderBindingWithPlainGl);
