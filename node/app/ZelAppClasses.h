#pragma once
/**
 * The application class: asks the runtime to stop the composition
 * (ZelStopComposition), once for each event that reaches its stop input.
 *
 * Stateless; returns at once: the stop itself follows later, in the runtime's
 * shutdown order. Any thread.
 */

extern "C" {

void zel_app_stopComposition__nodeEvent(bool stop);

}
