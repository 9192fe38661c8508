// The outcome line under a form of the account page.
export interface StatusMessage {
  kind: 'success' | 'error';
  text: string;
}

export function Status({ message }: { message: StatusMessage | null }) {
  if (!message) return null;
  return (
    <p className={message.kind === 'error' ? 'form-error' : 'form-success'} role={message.kind === 'error' ? 'alert' : 'status'}>
      {message.text}
    </p>
  );
}
