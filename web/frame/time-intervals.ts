// Waits and periods that more than one screen refers to.
export const TIME_INTERVALS = {
  // Lets the page settle before the consent question slides in.
  COOKIE_BANNER_DELAY_MS: 1200,
} as const;
