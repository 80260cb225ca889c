"""Printing the module's entry points: the global C functions whose names
carry the composition's prefix (registration, port operations, lifecycle,
trigger entries and workers), their declarations for the header, and for a
subcomposition its record, node event and the relays of its instances in a
parent."""

from composition_cpp import c_name, c_string, u64_list
from composition_emit_events import worker_body
from composition_frame import INPUTS_TRIGGER, MANUAL, child_prefix


def entry_parameter(t):
	port = t.node.node_class.ports[t.port_index]
	return 'void' if port.type.is_event else f'{port.type.name} value'


def relay_names(m, n):
	cp = child_prefix(n.node_class)
	return [f'{m.identifier}__{n.identifier}__{cp}__{INPUTS_TRIGGER}__spunOff',
			f'{m.identifier}__{n.identifier}__{cp}__{MANUAL}__spunOff']


def declarations(e):
	"""The header's declarations of the module's entry points."""
	m, names, p = e.m, e.names, e.m.prefix
	lines = ['extern "C" {', '',
			 '/// Registers every node and port of the composition under the state\'s identifier.',
			 f'void {p}__compositionAddNodeMetadata(CompositionState *compositionState);',
			 f'NodeContext *{p}__compositionCreateContextForNode(uint64_t nodeIndex);',
			 f'void {p}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			 'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, int hasNewValue);',
			 f'char *{p}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
			 'int serializationType, int isThreadSafe);',
			 f'void {p}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier);',
			 f'void {p}__compositionReleasePortData(void *portData, uint64_t typeIndex);',
			 '/// Installs every trigger entry as its port\'s trigger function and, in a parent, the relays of its',
			 '/// subcomposition instances (after the contexts exist).',
			 f'void {p}__installTriggerFunctions(CompositionState *compositionState);',
			 '/// Binds the runtime state the entries make their states from (NULL unbinds). Call while no event runs.',
			 f'void {p}__bindRuntimeState(ZelRuntimeState *runtimeState);', '',
			 '/// Node-instance lifecycle, set-up data-only transmissions and published inputs.',
			 f'void *{p}__nodeInstanceInit(CompositionState *compositionState);',
			 f'void {p}__nodeInstanceTriggerStart(CompositionState *compositionState);',
			 f'void {p}__nodeInstanceTriggerStop(CompositionState *compositionState);',
			 f'void {p}__nodeInstanceFini(CompositionState *compositionState);',
			 f'void {p}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);',
			 f'void {p}__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, '
			 'const char *valueAsJson, int isThreadSafe);', '']
	if m.details is not None:
		lines += ['/// The module\'s details, a JSON text.', f'extern const char *const {p}__moduleDetails;', '']
	if m.triggers:
		lines.append('// Trigger entries and trigger workers.')
	for t in m.triggers:
		if not e.is_child:
			lines.append(f'void {names.entry(t)}({entry_parameter(t)});')
		lines.append(f'void {names.worker(t)}(void *triggerWorkerContext);')
	lines += ['', '}', '']
	if e.is_child:
		lines += ['/// What the engine and the parents\' relays know of this subcomposition.',
				  f'extern const zel::engine::Subcomposition {p}__subcomposition;', '',
				  'extern "C" {', '/// Runs one event of the instance named by the state; returns when it has ended.',
				  f'{m.frame.node_event.prototype()};', '}', '']
	instances = m.subcomposition_nodes()
	if instances:
		lines += ['extern "C" {',
				  '/// Installs both relays of every subcomposition instance (after the contexts exist);',
				  f'/// {p}__installTriggerFunctions calls it.',
				  f'void {p}__installSubcompositionRelays(CompositionState *compositionState);']
		for n in instances:
			lines += [f'void {name}(void);' for name in relay_names(m, n)]
		lines += ['}', '']
	return lines


def external_declarations(e):
	"""The subcomposition functions that registration and set-up call, by their fixed C types."""
	out = [f'extern "C" void {r}(CompositionState *compositionState);' for r in e.registrations]
	for cn in sorted({c_name(n.node_class.name) for n in e.m.lifecycle.setup_instances}):
		out += [f'extern "C" void {cn}__compositionSetPublishedInputPortValue(CompositionState *compositionState, '
				'const char *portName, const char *valueAsJson, int isThreadSafe);',
				f'extern "C" void {cn}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);']
	return out


def exported(e):
	"""The module's entry points, defined over the engine."""
	m, names, p, ns = e.m, e.names, e.m.prefix, e.m.namespace
	set_call = f'zel::engine::setSubcompositionPortValue({p}__subcomposition, portValuePlans' if e.is_child else \
		'zel::engine::setPortValue(composition, portValuePlans'
	setup_call = f'zel::engine::performSubcompositionDataOnlyTransmissions({p}__subcomposition, portValuePlans, compositionState);' \
		if e.is_child else 'zel::engine::performDataOnlyTransmissions(composition, portValuePlans, compositionState);'
	out = [f'void {p}__compositionAddNodeMetadata(CompositionState *compositionState)', '{',
		   '\tzel::engine::addNodeMetadata(composition, compositionState);', '}', '',
		   f'NodeContext *{p}__compositionCreateContextForNode(uint64_t nodeIndex)', '{',
		   '\treturn zel::engine::createContextForNode(composition, nodeIndex);', '}', '',
		   f'void {p}__compositionSetPortValue(CompositionState *compositionState, const char *portIdentifier, '
		   'const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, '
		   'int hasNewValue)', '{',
		   f'\t{set_call}, compositionState, portIdentifier, valueAsJson, isThreadSafe,',
		   '\t\t\t\t\t\t\t shouldUpdateTriggers, shouldSendTelemetry, hasOldValue, hasNewValue);', '}', '',
		   f'char *{p}__compositionGetPortValue(CompositionState *compositionState, const char *portIdentifier, '
		   'int serializationType, int isThreadSafe)', '{',
		   '\treturn zel::engine::getPortValue(composition, compositionState, portIdentifier, serializationType, isThreadSafe);',
		   '}', '',
		   f'void {p}__compositionFireTriggerPortEvent(CompositionState *compositionState, const char *portIdentifier)', '{',
		   '\tzel::engine::fireTriggerPortEvent(composition, portValuePlans, compositionState, portIdentifier);', '}', '',
		   f'void {p}__compositionReleasePortData(void *portData, uint64_t typeIndex)', '{',
		   '\tzel::engine::releasePortValue(composition, portData, typeIndex);', '}', '',
		   f'void {p}__bindRuntimeState(ZelRuntimeState *runtimeState)', '{',
		   f'\t{ns}::boundRuntimeState = runtimeState;', '}', '',
		   f'void *{p}__nodeInstanceInit(CompositionState *compositionState)', '{',
		   '\tzel::engine::nodeInstanceInit(lifecycle, compositionState);', '\treturn nullptr;', '}', '',
		   f'void {p}__nodeInstanceTriggerStart(CompositionState *compositionState)', '{',
		   '\tzel::engine::nodeInstanceTriggerStart(lifecycle, compositionState);', '}', '',
		   f'void {p}__nodeInstanceTriggerStop(CompositionState *compositionState)', '{',
		   '\tzel::engine::nodeInstanceTriggerStop(lifecycle, compositionState);', '}', '',
		   f'void {p}__nodeInstanceFini(CompositionState *compositionState)', '{',
		   '\tzel::engine::nodeInstanceFini(lifecycle, compositionState);', '}', '',
		   f'void {p}__compositionPerformDataOnlyTransmissions(CompositionState *compositionState)', '{',
		   f'\t{setup_call}', '}', '']
	if e.is_child:
		out += [f'void {p}__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, '
				'const char *valueAsJson, int isRunning)', '{',
				f'\tzel::engine::setPublishedInputPortValue({p}__subcomposition, compositionState, portName, valueAsJson, isRunning);',
				'}', '']
	else:
		out += [f'void {p}__compositionSetPublishedInputPortValue(CompositionState *, const char *, const char *, int)', '{', '}', '']
	for t in m.triggers:
		port = t.node.node_class.ports[t.port_index]
		value = 'nullptr' if port.type.is_event else '&value'
		if not e.is_child:
			out += [f'void {names.entry(t)}({entry_parameter(t)})', '{',
					f'\tzel::engine::fireTrigger({names.trigger_record(t)}, {value});', '}', '']
		out += [f'void {names.worker(t)}(void *triggerWorkerContext)', '{', worker_body(e, t), '}', '']
	out += [f'void {p}__installTriggerFunctions(CompositionState *compositionState)', '{']
	entered = [] if e.is_child else m.triggers
	if entered:
		out.append('\tstatic const zel::engine::Trigger *const triggers[] = {')
		out += [f'\t\t&{names.trigger_record(t)},' for t in entered]
		out += ['\t};', '\tstatic const void *const entries[] = {']
		out += [f'\t\treinterpret_cast<const void *>(&{names.entry(t)}),' for t in entered]
		out += ['\t};', '\tzel::engine::installTriggerFunctions(compositionState, triggers, entries, std::size(triggers));']
	else:
		out.append('\t(void)compositionState;')
	if m.subcomposition_nodes():
		out.append(f'\t{p}__installSubcompositionRelays(compositionState);')
	return out + ['}', '']


def frame_record(e):
	"""A subcomposition's record for the engine and its parents' relays, and its node event."""
	m, f, names, p, ns = e.m, e.m.frame, e.names, e.m.prefix, e.m.namespace
	event = f.node_event
	by_role = lambda role: [q.name for q in event.parameters if q.role == role]  # noqa: E731
	ins, in_flags, outs, out_flags = by_role('value'), by_role('in-flag'), by_role('out'), by_role('out-flag')
	out = [f'namespace {ns}', '{']
	if f.receivers:
		out.append(f'const uint64_t subcompositionReceivers[] = {{{u64_list(f.receivers)}}};')
	out += ['', '/// Sets one published input, on the published-inputs trigger\'s queue.',
			'void zel_in__setWorker(void *publishedInputWorkerContext)', '{',
			f'\tzel::engine::runPublishedInputWorker(publishedInputWorkerContext, {p}__compositionSetPortValue);', '}']
	out += ['}', '', f'extern const zel::engine::Subcomposition {p}__subcomposition = {{',
			f'\t&{ns}::composition, {f.inputs_trigger.index}, {f.inputs.index}, {f.manual.index}, {f.outputs.index},',
			f'\t{len(f.input_ports)}, {len(f.output_ports)},',
			f'\t{ns + "::subcompositionReceivers" if f.receivers else "nullptr"}, {len(f.receivers)},',
			f'\t{f.run.chain_count}, &{ns}::{names.chain_record(f.run, f.run.chains[0])}, {ns}::{f.inputs.identifier}__runClass,',
			f'\t{names.worker(f.run)}, {names.worker(f.manual_trigger)}, {ns}::zel_in__setWorker, {c_string(names.worker(f.run) + "#trigger")},',
			f'\t{"true" if f.repeatable else "false"},',
			'};', '', 'extern "C" {', '',
			event.prototype(), '{',
			f'\tconst void *const inputs[] = {{{", ".join("&" + q for q in ins)}}};',
			f'\tconst bool inputEvents[] = {{{", ".join(in_flags)}}};',
			f'\tvoid *const outputs[] = {{{", ".join(outs)}}};',
			f'\tbool outputEvents[{len(outs)}];',
			f'\tzel::engine::nodeEvent({p}__subcomposition, compositionState, inputs, inputEvents, outputs, outputEvents);']
	out += [f'\tif ({q})\n\t\t*{q} = outputEvents[{k}];' for k, q in enumerate(out_flags)]
	return out + ['}', '', '}', '']


def relays(e):
	"""In a parent, the two relays of each subcomposition instance and their installation."""
	m, ns, p = e.m, e.m.namespace, e.m.prefix
	out, install = ['extern "C" {', ''], []
	for n in m.subcomposition_nodes():
		cp = child_prefix(n.node_class)
		identifier = f'{m.identifier}/{n.identifier}'
		relay_in, relay_manual = relay_names(m, n)
		out += [f'void {relay_in}(void)', '{',
				f'\tzel::engine::relayPublishedInputs({ns}::composition, {cp}__subcomposition, {c_string(identifier)}, {c_string(relay_in + "#initial")});',
				'}', '', f'void {relay_manual}(void)', '{',
				f'\tzel::engine::relayManualFire({ns}::composition, {cp}__subcomposition, {c_string(identifier)}, {c_string(relay_manual + "#initial")});',
				'}', '']
		install.append(f'\tzel::engine::installRelays(compositionState, {cp}__subcomposition, {c_string(identifier)}, '
					   f'reinterpret_cast<const void *>(&{relay_in}), reinterpret_cast<const void *>(&{relay_manual}));')
	return out + [f'void {p}__installSubcompositionRelays(CompositionState *compositionState)', '{'] + install + ['}', '', '}', '']
