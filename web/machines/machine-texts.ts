// The texts the machine dialogs and operations show.
export const MACHINE_TEXTS = {
  newTitle: '새 로스팅 머신 등록',
  editTitle: '로스팅 머신 수정',
  aliasRequired: '별칭을 입력해주세요.',
  updated: '로스터 머신이 수정되었습니다.',
  registered: '로스터 머신이 등록되었습니다.',
  updateFailed: (message: string, code: string) => `로스터 머신 수정에 실패했습니다: ${message} [${code}]`,
  registerFailed: (message: string, code: string) => `로스터 머신 등록에 실패했습니다: ${message} [${code}]`,
  deleteConfirm: '정말로 이 로스터 머신을 삭제하시겠습니까?',
  deleteRefused: '삭제할 수 없습니다. 권한이 없거나 이미 삭제된 머신입니다.',
  deleteFailed: (message: string, code: string) => `로스팅 머신 삭제 실패: ${message} [${code}]`,
  quickAddTitle: '새 로스터 추가',
  nameRequired: '로스터 이름을 입력해주세요.',
  nameTaken: '같은 이름의 로스터가 이미 있습니다. 다른 이름을 사용해주세요.',
  quickAddedSimulation: (name: string) => `''${name}'' 로스터가 등록됐어요. 지금 바로 로스팅을 시작해보세요.`,
  quickAdded: (name: string) => `''${name}'' 로스터가 등록됐어요. 아래 연결 버튼을 눌러 로스팅을 시작해보세요.`,
  quickAddFailed: (message: string, code: string) => `로스터 추가에 실패했습니다: ${message} [${code}]`,
  modelBridge: 'Crema Bridge 연결 모델이에요. BT/ET는 카탈로그 값으로 자동 설정되며, 아래 IP·포트만 확인·편집하세요',
  modelAutoFilled: '설정이 자동 입력됐어요. 아래 IP·포트·레지스터는 직접 편집할 수 있어요',
  modelNotReady: '이 모델은 아직 자동 연결 준비중이에요. 설정값은 표시되며 직접 편집·연결할 수 있어요',
  previewRefused: '다른 로스터가 이미 연결돼 있어요. 미리보기는 연결을 해제한 뒤 이용해주세요.',
} as const;

export const MACHINE_REGISTERED_EVENT = 'roaster_machine_registered';
