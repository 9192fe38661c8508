// Deleting a machine from its card or its dialog: confirm, delete, and report a refusal or failure; the list
// is only changed by the caller when the row is really gone.
import { useCallback } from 'react';
import { createClient } from '../../frame/cloud';
import { useToast } from '../../frame/toasts';
import { deleteMachine } from '../machine-store';
import { useMachineTexts } from './use-machine-texts';

const windowConfirm = (message: string) => window.confirm(message);

export function useMachineDelete(userId: string, confirm: (message: string) => boolean = windowConfirm) {
  const texts = useMachineTexts();
  const { showError } = useToast();
  return useCallback(
    async (id: string): Promise<boolean> => {
      if (!confirm(texts.deleteConfirm)) return false;
      const result = await deleteMachine(createClient(), userId, id, texts);
      if (!result.ok) showError(result.text);
      return result.ok;
    },
    [confirm, showError, texts, userId],
  );
}
