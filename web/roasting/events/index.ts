export * from './detection';
export * from './event-labels';
export * from './event-list';
export * from './fall-counter';
export * from './phase-metrics';
export * from './phase-settings';
export * from './reference-alerts';
export * from './roast-events';
