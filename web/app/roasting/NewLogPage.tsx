// The live roasting screen (/roasting/new-log) for the signed-in user.
import { useSignedIn } from '../../frame/SignedInFrame';
import { Spinner } from '../../frame/Spinner';
import { LiveScreen } from './LiveScreen';
import { ChartArea } from './ChartArea';
import type { LiveSlots } from './live-slots';
import { useLiveScreen } from './use-live-screen';

const PAGE_SLOTS: LiveSlots = { chart: (props) => <ChartArea {...props} /> };

export function NewLogPage() {
  const { user } = useSignedIn();
  const screen = useLiveScreen(user.id);
  if (!screen.live) return <Spinner label="" />;
  return <LiveScreen screen={screen} live={screen.live} slots={PAGE_SLOTS} userId={user.id} />;
}
