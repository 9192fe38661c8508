// Roast templates (/roasting/templates): the user's templates as cards, newest first, with a form dialog to create
// and edit them, duplication to the top of the list and deletion after an inline confirmation.
import { useEffect, useState } from 'react';

import { createClient } from '../../../frame/cloud';
import { LocaleLink, useT } from '../../../frame/i18n';
import { useSignedIn } from '../../../frame/SignedInFrame';
import { Spinner } from '../../../frame/Spinner';
import { deleteTemplate, duplicateTemplate, getTemplates, type RoastTemplate } from '../../../roasting/templates/roast-templates';
import { TemplateCard } from './TemplateCard';
import { TemplateFormDialog } from './TemplateFormDialog';
import './templates.css';

type Editing = { mode: 'new' } | { mode: 'edit'; template: RoastTemplate } | null;

export function TemplatesPage() {
  const t = useT();
  const { user } = useSignedIn();
  const [templates, setTemplates] = useState<RoastTemplate[] | null>(null);
  const [editing, setEditing] = useState<Editing>(null);

  useEffect(() => {
    let live = true;
    getTemplates(createClient(), user.id)
      .catch((error: unknown) => {
        console.warn('[templates] load failed:', error);
        return [];
      })
      .then((list) => live && setTemplates(list));
    return () => {
      live = false;
    };
  }, [user.id]);

  const duplicate = async (template: RoastTemplate) => {
    try {
      const copy = await duplicateTemplate(createClient(), template.id, user.id);
      setTemplates((list) => [copy, ...(list ?? [])]);
    } catch {
      window.alert(t('roasting.templates.duplicateFailed'));
    }
  };
  const remove = async (template: RoastTemplate) => {
    try {
      await deleteTemplate(createClient(), template.id);
      setTemplates((list) => (list ?? []).filter((item) => item.id !== template.id));
    } catch {
      window.alert(t('roasting.templates.deleteFailed'));
    }
  };
  const saved = (template: RoastTemplate) => {
    setTemplates((list) =>
      editing?.mode === 'edit'
        ? (list ?? []).map((item) => (item.id === template.id ? template : item))
        : [template, ...(list ?? [])],
    );
    setEditing(null);
  };

  return (
    <main className="page templates-page">
      <header className="templates-header">
        <LocaleLink to="/roasting" className="button button--text" aria-label={t('roasting.title')}>←</LocaleLink>
        <span className="templates-badge">TPL</span>
        <h1>{t('roasting.templates.headerTitle')}</h1>
        <button type="button" className="button" name="newTemplate" onClick={() => setEditing({ mode: 'new' })}>
          {t('roasting.templates.newTemplate')}
        </button>
      </header>
      {templates === null ? (
        <Spinner label={t('roasting.templates.loading')} />
      ) : templates.length === 0 ? (
        <section className="card templates-empty">
          <h2>{t('roasting.templates.emptyTitle')}</h2>
          <p className="muted">{t('roasting.templates.emptySubtitle')}</p>
          <button type="button" className="button" onClick={() => setEditing({ mode: 'new' })}>
            {t('roasting.templates.createFirst')}
          </button>
        </section>
      ) : (
        <ul className="templates-list">
          {templates.map((template) => (
            <TemplateCard
              key={template.id}
              template={template}
              onEdit={() => setEditing({ mode: 'edit', template })}
              onDuplicate={() => duplicate(template)}
              onDelete={() => remove(template)}
            />
          ))}
        </ul>
      )}
      {editing && (
        <TemplateFormDialog
          userId={user.id}
          template={editing.mode === 'edit' ? editing.template : null}
          onClose={() => setEditing(null)}
          onSaved={saved}
        />
      )}
    </main>
  );
}
