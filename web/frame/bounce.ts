// The signed-in test of protected pages: a user stays, an unreachable cloud keeps the stored user ("offline"),
// and no user sends the page to the sign-in screen with the way back.
import { loginHref } from './auth-paths';
import { currentUserCheck, type UserCheck } from './cloud';
import { localeFromPath, localizedPath } from './locale';

export async function bounceIfSignedOut(
  currentPath: string,
  navigate: (path: string) => void,
  check: () => Promise<UserCheck> = currentUserCheck,
): Promise<UserCheck> {
  const result = await check();
  if (result.state === 'signed-out') navigate(localizedPath(localeFromPath(currentPath) ?? 'ko', loginHref(currentPath)));
  return result;
}
