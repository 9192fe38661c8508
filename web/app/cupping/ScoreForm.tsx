// The score form: quick cup notes with stars or the SCA sheet with sliders, defects and the live total; flavour tags
// by category, detailed notes and the share box. Save hands the record to the page; Escape cancels.
import { useEffect, useState } from 'react';

import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { useLocale, useT } from '../../frame/i18n';
import { useInFlight } from '../../frame/use-in-flight';
import type { CuppingFields, CuppingRecord } from '../../cupping/cupping-records';
import {
  clampDefectCount, clampIntensity, clampScore, defaultScores, type Defects, getScoreClassification, modeOfRecord,
  normalizeOrigin, ORIGIN_SUGGESTIONS, quickScoreFields, SCA_SCORE_CATEGORIES, scaTotal, type ScoreMode, type Scores,
  starsOfRecord, validateBeanBlock,
} from '../../cupping/score-sheet';

export interface FormStart {
  record?: CuppingRecord;
  prefill?: CuppingFields;
  linkedName?: string;
}

interface FlavorTag {
  name_en: string;
  name_ko: string;
  category: string;
}

const CATEGORY_ORDER = ['fruity', 'floral', 'sweet', 'nutty', 'spicy', 'roasted', 'earthy', 'fermented', 'other'];
const TEXT_FIELDS = ['session_name', 'cupper_name', 'cupping_date', 'bean_name', 'bean_origin', 'bean_variety', 'bean_processing',
  'roaster_name', 'roast_level', 'roast_date', 'fragrance_notes', 'aroma_notes', 'flavor_notes', 'aftertaste_notes',
  'acidity_notes', 'body_notes', 'notes'] as const;
type TextField = (typeof TEXT_FIELDS)[number];
const NOTE_FIELDS = ['fragrance_notes', 'aroma_notes', 'flavor_notes', 'aftertaste_notes', 'acidity_notes', 'body_notes', 'notes'] as const;

function scoresOf(record: CuppingRecord | undefined): Scores {
  const scores = defaultScores();
  for (const c of SCA_SCORE_CATEGORIES) {
    const v = record?.[c.key];
    if (v !== null && v !== undefined) scores[c.key] = Number(v);
  }
  return scores;
}

export function ScoreForm({ start, onSave, onCancel }: { start: FormStart; onSave: (fields: CuppingFields) => Promise<void>; onCancel: () => void }) {
  const t = useT();
  const korean = useLocale() === 'ko';
  const record = start.record;
  const [mode, setMode] = useState<ScoreMode>(record ? modeOfRecord(record) : 'quick');
  const [tab, setTab] = useState<'scores' | 'flavors' | 'details'>('scores');
  const [text, setText] = useState<Record<TextField, string>>(() =>
    Object.fromEntries(TEXT_FIELDS.map((f) => [f, String((record?.[f] ?? start.prefill?.[f]) ?? '')])) as Record<TextField, string>);
  const [scores, setScores] = useState<Scores>(() => scoresOf(record));
  const [defects, setDefects] = useState<Defects>({
    defects_taint: record?.defects_taint ?? 0, defects_fault: record?.defects_fault ?? 0, defects_intensity: record?.defects_intensity ?? 0,
  });
  const [stars, setStars] = useState(record ? starsOfRecord(record) : 3);
  const [hover, setHover] = useState(0);
  const [tags, setTags] = useState<string[]>(record?.flavor_tags ?? []);
  const [acidity, setAcidity] = useState(record?.acidity_intensity ?? 'medium');
  const [body, setBody] = useState(record?.body_level ?? 'medium');
  const [isPublic, setIsPublic] = useState(record?.is_public ?? false);
  const [problems, setProblems] = useState<string[]>([]);
  const [vocabulary, setVocabulary] = useState<FlavorTag[]>([]);
  const [busy, runOnce] = useInFlight();
  const linked = Boolean(record?.roasting_log_id ?? start.prefill?.roasting_log_id);

  useEffect(() => {
    void createClient().from('flavor_tags').select('name_en, name_ko, category').order('name_en')
      .then(({ data }) => setVocabulary((data ?? []) as FlavorTag[]));
  }, []);

  const total = mode === 'quick' ? quickScoreFields(stars).total_score : scaTotal(scores, defects);
  const cls = getScoreClassification(total);
  const set = (field: TextField) => (event: { target: { value: string } }) => setText({ ...text, [field]: event.target.value });
  const toggleTag = (name: string) => setTags(tags.includes(name) ? tags.filter((x) => x !== name) : [...tags, name]);

  const save = () => runOnce(async () => {
    const found = linked ? [] : validateBeanBlock(text);
    setProblems(found);
    if (found.length > 0) return;
    const scoreFields = mode === 'quick' ? quickScoreFields(stars) : { ...scores, ...defects, total_score: total };
    const fields: CuppingFields = {
      ...start.prefill, ...text, ...scoreFields, flavor_tags: tags, acidity_intensity: acidity, body_level: body, is_public: isPublic,
      roast_level: text.roast_level || null,
    };
    await onSave(fields);
  });

  const field = (f: TextField, label: string, type = 'text') => (
    <label className="field">
      <span>{label}</span>
      <input name={f} type={type} value={text[f]} onChange={set(f)}
        onBlur={f === 'bean_origin' ? () => setText((now) => ({ ...now, bean_origin: normalizeOrigin(now.bean_origin) })) : undefined}
        list={f === 'bean_origin' ? 'cupping-origins' : undefined} />
    </label>
  );
  const byCategory = CATEGORY_ORDER.concat([...new Set(vocabulary.map((v) => v.category))].filter((c) => !CATEGORY_ORDER.includes(c)))
    .map((category) => [category, vocabulary.filter((v) => v.category === category)] as const).filter(([, list]) => list.length > 0);
  const categoryLabel = (c: string) => (CATEGORY_ORDER.includes(c) ? t(`cupping.flavorCategory.${c}`) : c);

  return (
    <Dialog title={mode === 'quick' ? t('cupping.form.quick') : t('cupping.form.sca')} wide onCancel={onCancel}>
      <div className="cupping-form" data-testid="score-form">
        {start.linkedName && <p className="cupping-banner" data-testid="linked-banner">{t('cupping.page.linkedBanner', { name: start.linkedName })}</p>}
        {problems.length > 0 && <ul className="form-error" role="alert">{problems.map((p) => <li key={p}>{t(p)}</li>)}</ul>}
        <div className="cupping-tabs" role="group">
          {(['quick', 'sca'] as const).map((m) => (
            <button key={m} type="button" name={`mode-${m}`} className={mode === m ? 'button' : 'button button--secondary'} aria-pressed={mode === m} onClick={() => setMode(m)}>
              {t(`cupping.form.${m}`)}
            </button>
          ))}
        </div>
        <div className="cupping-tabs" role="tablist">
          {(['scores', 'flavors', 'details'] as const).map((k) => (
            <button key={k} type="button" role="tab" aria-selected={tab === k} name={`tab-${k}`} className="button button--text" onClick={() => setTab(k)}>
              {t(`cupping.form.tab${k[0].toUpperCase()}${k.slice(1)}`)}
            </button>
          ))}
        </div>
        <datalist id="cupping-origins">{ORIGIN_SUGGESTIONS.map((o) => <option key={o} value={o} />)}</datalist>
        {tab === 'scores' && (
          <>
            <div className="cupping-form__grid">
              {field('session_name', mode === 'quick' ? t('cupping.form.title') : t('cupping.form.sessionName'))}
              {field('cupper_name', t('cupping.form.cupper'))}
              {field('cupping_date', t('cupping.form.date'), 'date')}
              {field('bean_name', t('cupping.form.beanName'))}
              {field('bean_origin', t('cupping.form.origin'))}
              {field('bean_processing', t('cupping.form.processing'))}
              {field('roaster_name', t('cupping.form.roaster'))}
            </div>
            {mode === 'quick' ? (
              <div className="cupping-stars" role="radiogroup" aria-label={t('cupping.form.stars')} onMouseLeave={() => setHover(0)}>
                {[1, 2, 3, 4, 5].map((n) => (
                  <button key={n} type="button" role="radio" aria-checked={stars === n} name={`star-${n}`}
                    className={(hover || stars) >= n ? 'cupping-star cupping-star--on' : 'cupping-star'}
                    onMouseEnter={() => setHover(n)} onClick={() => setStars(n)}>★</button>
                ))}
              </div>
            ) : (
              <div className="cupping-sliders">
                {SCA_SCORE_CATEGORIES.map((c) => (
                  <label key={c.key} className="cupping-slider">
                    <span>{t(`cupping.score.${c.key}`)}</span>
                    <input type="range" min={c.min} max={c.max} step={c.step} value={scores[c.key]} name={`range-${c.key}`}
                      onChange={(e) => setScores({ ...scores, [c.key]: clampScore(c, e.target.value) })} />
                    <input type="number" min={c.min} max={c.max} step={c.step} value={scores[c.key]} name={c.key}
                      onChange={(e) => setScores({ ...scores, [c.key]: clampScore(c, e.target.value) })} />
                  </label>
                ))}
                <fieldset className="cupping-defects">
                  <legend>{t('cupping.form.defects')}</legend>
                  {(['defects_taint', 'defects_fault'] as const).map((d) => (
                    <label key={d} className="field"><span>{t(`cupping.form.${d === 'defects_taint' ? 'taint' : 'fault'}`)}</span>
                      <input type="number" min={0} max={5} step={1} name={d} value={defects[d]} onChange={(e) => setDefects({ ...defects, [d]: clampDefectCount(e.target.value) })} /></label>
                  ))}
                  <label className="field"><span>{t('cupping.form.intensity')}</span>
                    <input type="number" min={0} max={5} step={0.5} name="defects_intensity" value={defects.defects_intensity} onChange={(e) => setDefects({ ...defects, defects_intensity: clampIntensity(e.target.value) })} /></label>
                </fieldset>
              </div>
            )}
            <p className="cupping-total" data-testid="form-total">
              {t('cupping.form.total')}: <strong>{total}</strong> <span style={{ color: cls.color }}>{t(`cupping.classification.${cls.en}`)}</span>
            </p>
          </>
        )}
        {tab === 'flavors' && (
          <div className="cupping-flavors">
            {mode === 'sca' && (
              <div className="cupping-selected">
                <strong>{t('cupping.form.selectedFlavors', { count: tags.length })}</strong>
                <ul className="cupping-tags">{tags.map((tag) => <li key={tag}><button type="button" className="chip" onClick={() => toggleTag(tag)}>{tag} ×</button></li>)}</ul>
              </div>
            )}
            {byCategory.map(([category, list]) => (
              <section key={category}>
                <h4>{categoryLabel(category)}</h4>
                <div className="cupping-tags">
                  {list.map((v) => (
                    <button key={v.name_en} type="button" className={tags.includes(v.name_en) ? 'chip chip--on' : 'chip'} aria-pressed={tags.includes(v.name_en)} onClick={() => toggleTag(v.name_en)}>
                      {korean ? v.name_ko : v.name_en}
                    </button>
                  ))}
                </div>
              </section>
            ))}
            <div className="cupping-levels">
              <span>{t('cupping.form.acidity')}</span>
              {(['low', 'medium', 'high'] as const).map((v) => <button key={v} type="button" className="chip" aria-pressed={acidity === v} onClick={() => setAcidity(v)}>{t(`cupping.form.acidityLevel.${v}`)}</button>)}
              <span>{t('cupping.form.body')}</span>
              {(['light', 'medium', 'full'] as const).map((v) => <button key={v} type="button" className="chip" aria-pressed={body === v} onClick={() => setBody(v)}>{t(`cupping.form.bodyLevel.${v}`)}</button>)}
            </div>
          </div>
        )}
        {tab === 'details' && (
          <div className="cupping-form__grid">
            {(mode === 'quick' ? (['notes'] as const) : NOTE_FIELDS).map((f) => (
              <label key={f} className="field"><span>{mode === 'quick' ? t('cupping.form.memo') : t(`cupping.form.notes.${f}`)}</span>
                <textarea name={f} value={text[f]} onChange={set(f)} rows={2} /></label>
            ))}
          </div>
        )}
        <label className="check"><input type="checkbox" name="is_public" checked={isPublic} onChange={(e) => setIsPublic(e.target.checked)} /> {t('cupping.form.share')}</label>
        <div className="dialog-actions">
          <button type="button" className="button button--secondary" onClick={onCancel}>{t('cupping.form.cancel')}</button>
          <button type="button" className="button" name="saveCupping" disabled={busy} onClick={() => void save()}>{t('cupping.form.save')}</button>
        </div>
      </div>
    </Dialog>
  );
}
