// The account page against the real service: nickname limits, the threshold rule, and account deletion with its
// confirmation word.
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { createUser, type TestUser } from './lib/users';

const baseUrl = inject('baseUrl');
const db = inject('db');
const web = pagePerTest({ locale: 'en-US' });
let user: TestUser;

beforeEach(async () => {
  user = await createUser('mypage');
});

async function openMyPage(locale: 'ko' | 'en' = 'ko') {
  await signInThroughForm(web.page, baseUrl, user.email, user.password, { path: `/${locale}/login?next=%2Fmypage` });
  await web.page.waitForURL(`${baseUrl}/${locale}/mypage`);
  await expect.poll(() => web.page.locator('input[name=threshold]').inputValue()).toBe('5');
}

const section = (title: string) => web.page.locator('section', { has: web.page.getByRole('heading', { name: title }) });
const nicknames = () =>
  sql(db, `select p.full_name || '|' || up.display_name || '|' || (u.raw_user_meta_data ->> 'nickname')
           from public.profiles p join public.user_profiles up on up.id = p.id join auth.users u on u.id = p.id
           where p.id = :'id'`, { id: user.id });

describe('nickname', () => {
  it('saves 20 characters everywhere it lives and refuses 21', async () => {
    await openMyPage();
    const profile = section('프로필');
    const twenty = '커피'.repeat(10);
    await profile.locator('input[name=nickname]').fill(twenty);
    await profile.getByRole('button', { name: '닉네임 저장' }).click();
    await expect.poll(() => profile.getByRole('status').textContent()).toBe('닉네임이 변경되었습니다.');
    expect(nicknames()).toBe(`${twenty}|${twenty}|${twenty}`);

    await profile.locator('input[name=nickname]').fill(`${twenty}a`);
    await profile.getByRole('button', { name: '닉네임 저장' }).click();
    await expect.poll(() => profile.getByRole('alert').textContent()).toBe('닉네임은 20자 이하로 입력해주세요.');
    expect(nicknames()).toBe(`${twenty}|${twenty}|${twenty}`);
  });
});

describe('profile', () => {
  it('counts followers and followings from user_follows', async () => {
    const [fan1, fan2] = [await createUser('fan'), await createUser('fan')];
    sql(db, `insert into public.user_follows (follower_id, following_id)
             values (:'fan1', :'id'), (:'fan2', :'id'), (:'id', :'fan1')`, { fan1: fan1.id, fan2: fan2.id, id: user.id });
    await openMyPage();
    await expect.poll(() => web.page.getByTestId('followers').textContent()).toBe('2');
    expect(await web.page.getByTestId('following').textContent()).toBe('1');
  });
});

describe('notification settings', () => {
  const stored = () =>
    sql(db, `select low_stock_threshold_kg || '|' || notification_enabled from public.user_settings where user_id = :'id'`, { id: user.id });

  it('refuses a threshold of "abc", nothing, -1 and 1001 at the field and saves 12.5', async () => {
    await openMyPage();
    const settings = section('알림 설정');
    await settings.getByText('알림 받기').click();
    await settings.getByRole('button', { name: '알림 설정 저장' }).click();
    await expect.poll(() => settings.getByRole('status').textContent()).toBe('알림 설정이 저장되었습니다.');
    expect(stored()).toBe('5.00|false');

    for (const [input, message] of [
      ['abc', '임계값은 숫자로 입력해주세요.'],
      ['', '임계값은 숫자로 입력해주세요.'],
      ['-1', '임계값은 0 이상이어야 합니다.'],
      ['1001', '임계값은 1000kg 이하여야 합니다.'],
    ]) {
      await settings.locator('input[name=threshold]').fill(input);
      await settings.getByRole('button', { name: '알림 설정 저장' }).click();
      await expect.poll(() => settings.getByRole('alert').textContent()).toBe(message);
    }
    expect(stored()).toBe('5.00|false');

    await settings.locator('input[name=threshold]').fill('12.5');
    await settings.getByRole('button', { name: '알림 설정 저장' }).click();
    await expect.poll(() => stored()).toBe('12.50|false');
  });
});

describe('account deletion', () => {
  const owned = () =>
    sql(db, `select (select count(*) from auth.users where id = :'id') || '|' ||
                    (select count(*) from public.roasting_logs where user_id = :'id') || '|' ||
                    (select count(*) from public.coffees where user_id = :'id') || '|' ||
                    (select count(*) from public.user_settings where user_id = :'id') || '|' ||
                    (select count(*) from public.profiles where id = :'id')`, { id: user.id });

  beforeEach(() => {
    sql(db, `insert into public.coffees (user_id, name) values (:'id', 'Kenya AA');
             insert into public.roasting_logs (user_id, log_name) values (:'id', 'first roast'), (:'id', 'second roast');
             insert into public.user_settings (user_id) values (:'id');`, { id: user.id });
  });

  async function deleteAccountTyping(word: string) {
    await web.page.getByRole('button', { name: 'Delete account' }).click();
    const dialog = web.page.getByRole('dialog');
    await dialog.locator('input[name=confirmKeyword]').fill(word);
    await dialog.getByRole('button', { name: 'Delete account' }).click();
  }

  it('with the Korean word typed on the English page deletes nothing', async () => {
    await openMyPage('en');
    await deleteAccountTyping('회원탈퇴');
    await expect.poll(() => web.page.getByRole('dialog').getByRole('alert').textContent()).toBe('Please type the confirmation word exactly.');
    expect(owned()).toBe('1|2|1|1|1');
  });

  it('with the right word deletes the account and all its rows, then leaves signed out', async () => {
    await openMyPage('en');
    await deleteAccountTyping('DELETE');
    await web.page.waitForURL(`${baseUrl}/en/login?deleted=true`);
    expect(owned()).toBe('0|0|0|0|0');
    expect(await web.page.evaluate(() => localStorage.getItem('crema-log-auth'))).toBeNull();
  });
});
