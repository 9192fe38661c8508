// A roast level in the page's language; a value outside the list shows as itself, none as "-".
import type { Translate } from '../../../frame/i18n';
import { getRoastLevelDisplayName, ROAST_LEVEL_OPTIONS } from '../../../roasting/templates/roast-templates';

export function roastLevelName(t: Translate, value: string | null | undefined): string {
  return ROAST_LEVEL_OPTIONS.some((option) => option.value === value)
    ? t(`roasting.templates.levels.${value}`)
    : getRoastLevelDisplayName(value);
}
