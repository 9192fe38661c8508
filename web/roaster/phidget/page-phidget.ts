// The page session's one Phidget client. Imported on demand: the client loads the phidget22 library on its
// first connect.
import { PhidgetClient } from './phidget-client';

let shared: PhidgetClient | null = null;

export function getPhidgetClient(): PhidgetClient {
  shared ??= new PhidgetClient();
  return shared;
}
