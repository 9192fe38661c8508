import { Outlet } from 'react-router';
import { PublicHeader } from './PublicHeader';

export function PublicFrame() {
  return (
    <>
      <PublicHeader />
      <Outlet />
    </>
  );
}
