// How the cloud's answers are read by the save path.

export interface CloudError {
  message: string;
  code?: string | null;
}

// The procedure is not installed on this cloud: the page then does its work itself.
export const isMissingProcedure = (error: CloudError | null | undefined): boolean =>
  error?.code === 'PGRST202' || error?.code === '42883';

export const isUniqueViolation = (error: CloudError | null | undefined): boolean => error?.code === '23505';

export const withCode = (error: CloudError): string => `${error.message} (${error.code || 'unknown'})`;
