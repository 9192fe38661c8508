import { useEffect, useState, type FormEvent } from 'react';
import type { User } from '@supabase/supabase-js';
import { displayNickname, followCounts, saveNickname } from '../../frame/account-data';
import { nicknameProblem } from '../../frame/account-rules';
import { createClient } from '../../frame/cloud';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { intlLocale } from '../../frame/intl';
import { Status, type StatusMessage } from './Status';

export function ProfileSection({ user }: { user: User }) {
  const t = useT();
  const [nickname, setNickname] = useState(() => displayNickname(user));
  const [counts, setCounts] = useState<{ followers: number; following: number } | null>(null);
  const [status, setStatus] = useState<StatusMessage | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void followCounts(createClient(), user.id).then((found) => live && setCounts(found));
    return () => {
      live = false;
    };
  }, [user.id]);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const problem = nicknameProblem(nickname);
    if (problem) return setStatus({ kind: 'error', text: t(problem) });
    setBusy(true);
    const saved = await saveNickname(createClient(), user, nickname.trim());
    setBusy(false);
    setStatus(saved ? { kind: 'success', text: t('mypage.profile.success') } : { kind: 'error', text: t('mypage.profile.errors.nicknameUpdateFailed') });
  };

  const number = new Intl.NumberFormat(intlLocale());
  return (
    <section className="card" aria-labelledby="profile-title">
      <h2 id="profile-title">{t('mypage.profile.title')}</h2>
      <dl className="facts">
        <dt>{t('mypage.profile.email')}</dt>
        <dd>{user.email}</dd>
        <dt>{t('mypage.profile.followers')}</dt>
        <dd data-testid="followers">{counts ? number.format(counts.followers) : '–'}</dd>
        <dt>{t('mypage.profile.following')}</dt>
        <dd data-testid="following">{counts ? number.format(counts.following) : '–'}</dd>
      </dl>
      <form onSubmit={save} className="inline-form">
        <Field label={t('mypage.profile.nickname')}>
          <input name="nickname" value={nickname} placeholder={t('mypage.profile.nicknamePlaceholder')}
            onChange={(e) => setNickname(e.target.value)} />
        </Field>
        <button type="submit" className="button" disabled={busy}>
          {busy ? t('common.saving') : t('mypage.profile.save')}
        </button>
      </form>
      <Status message={status} />
    </section>
  );
}
