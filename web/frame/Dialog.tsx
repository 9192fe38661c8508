// A modal dialog: Escape or a click outside cancels, and focus starts inside it.
import { useEffect, useRef, type ReactNode } from 'react';

export function Dialog({
  title,
  danger,
  wide,
  onCancel,
  children,
}: {
  title: string;
  danger?: boolean;
  // Room for a form in two columns.
  wide?: boolean;
  onCancel: () => void;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancel.current();
    };
    document.addEventListener('keydown', onKey);
    box.current?.querySelector<HTMLElement>('input, button')?.focus();
    return () => document.removeEventListener('keydown', onKey);
  }, []);
  return (
    <div className="dialog-backdrop" onMouseDown={(event) => event.target === event.currentTarget && onCancel()}>
      <div ref={box} className={['dialog', danger && 'dialog--danger', wide && 'dialog--wide'].filter(Boolean).join(' ')} role="dialog" aria-modal="true" aria-labelledby="dialog-title">
        <h2 id="dialog-title">{title}</h2>
        {children}
      </div>
    </div>
  );
}
