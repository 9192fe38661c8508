// The batch and events tabs of the live screen, and the form and lists they work on.
export * from './batch-form';
export * from './batch-figures';
export * from './batch-lists';
export * from './charge-fill';
export * from './lot-pick';
export * from './save-check';
export * from './use-batch-lists';
export { BatchTab, type BatchTabProps } from './BatchTab';
export { EventsTab, sortedEvents, type EventsTabProps } from './EventsTab';
