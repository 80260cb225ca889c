#pragma once
/**
 * The application class: asks the runtime to stop the composition
 * (ZelStopComposition), once for each event that reaches its stop input.
 *
 * Stateless; returns at once: the stop itself follows later, in the runtime's
 * shutdown order. Any thread.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelAppEntries.h, which includes this header: their code and their callers include that.
 */

