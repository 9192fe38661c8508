-- The authors of cupping records, and the shared flavour vocabulary.

-- Runs with the caller's rights, so row security limits it to the records the caller may read (own, public, team
-- mates'); ids of other records are dropped without a word. Only the public profile columns are answered.
create function public.get_cupping_session_authors(p_session_ids uuid[])
returns table (session_id uuid, user_id uuid, full_name text, avatar_url text)
language sql stable security invoker
set search_path = pg_catalog, public
as $$
  select s.id, s.user_id, p.full_name, p.avatar_url
  from public.cupping_sessions s
  left join public.profiles p on p.id = s.user_id
  where s.id = any (p_session_ids)
$$;
grant execute on function public.get_cupping_session_authors(uuid[]) to anon, authenticated;

insert into public.flavor_tags (name_en, name_ko, category) values
  ('Strawberry', '딸기', 'fruity'), ('Raspberry', '라즈베리', 'fruity'), ('Blueberry', '블루베리', 'fruity'),
  ('Blackberry', '블랙베리', 'fruity'), ('Cherry', '체리', 'fruity'), ('Black Currant', '블랙커런트', 'fruity'),
  ('Grape', '포도', 'fruity'), ('Apple', '사과', 'fruity'), ('Green Apple', '청사과', 'fruity'),
  ('Pear', '배', 'fruity'), ('Peach', '복숭아', 'fruity'), ('Apricot', '살구', 'fruity'), ('Plum', '자두', 'fruity'),
  ('Lemon', '레몬', 'fruity'), ('Lime', '라임', 'fruity'), ('Orange', '오렌지', 'fruity'),
  ('Grapefruit', '자몽', 'fruity'), ('Tangerine', '귤', 'fruity'), ('Bergamot', '베르가못', 'fruity'),
  ('Pineapple', '파인애플', 'fruity'), ('Mango', '망고', 'fruity'), ('Passion Fruit', '패션프루트', 'fruity'),
  ('Lychee', '리치', 'fruity'), ('Melon', '멜론', 'fruity'), ('Watermelon', '수박', 'fruity'),
  ('Raisin', '건포도', 'fruity'), ('Prune', '건자두', 'fruity'), ('Fig', '무화과', 'fruity'),
  ('Coconut', '코코넛', 'fruity'), ('Tropical Fruit', '열대과일', 'fruity'),
  ('Jasmine', '자스민', 'floral'), ('Rose', '장미', 'floral'), ('Chamomile', '캐모마일', 'floral'),
  ('Lavender', '라벤더', 'floral'), ('Orange Blossom', '오렌지 꽃', 'floral'), ('Honeysuckle', '인동초', 'floral'),
  ('Hibiscus', '히비스커스', 'floral'), ('Elderflower', '엘더플라워', 'floral'), ('Black Tea', '홍차', 'floral'),
  ('Earl Grey', '얼그레이', 'floral'),
  ('Honey', '꿀', 'sweet'), ('Caramel', '캐러멜', 'sweet'), ('Brown Sugar', '흑설탕', 'sweet'),
  ('Maple Syrup', '메이플 시럽', 'sweet'), ('Molasses', '당밀', 'sweet'), ('Vanilla', '바닐라', 'sweet'),
  ('Milk Chocolate', '밀크 초콜릿', 'sweet'), ('Dark Chocolate', '다크 초콜릿', 'sweet'), ('Cocoa', '코코아', 'sweet'),
  ('Toffee', '토피', 'sweet'), ('Butterscotch', '버터스카치', 'sweet'), ('Marshmallow', '마시멜로', 'sweet'),
  ('Nougat', '누가', 'sweet'),
  ('Almond', '아몬드', 'nutty'), ('Hazelnut', '헤이즐넛', 'nutty'), ('Peanut', '땅콩', 'nutty'),
  ('Walnut', '호두', 'nutty'), ('Pecan', '피칸', 'nutty'), ('Macadamia', '마카다미아', 'nutty'),
  ('Cashew', '캐슈넛', 'nutty'), ('Chestnut', '밤', 'nutty'), ('Pistachio', '피스타치오', 'nutty'),
  ('Cinnamon', '시나몬', 'spicy'), ('Clove', '정향', 'spicy'), ('Nutmeg', '육두구', 'spicy'),
  ('Cardamom', '카다멈', 'spicy'), ('Black Pepper', '후추', 'spicy'), ('Anise', '아니스', 'spicy'),
  ('Ginger', '생강', 'spicy'), ('Licorice', '감초', 'spicy'),
  ('Toast', '토스트', 'roasted'), ('Malt', '맥아', 'roasted'), ('Cereal', '곡물', 'roasted'),
  ('Roasted Nut', '구운 견과', 'roasted'), ('Smoky', '스모키', 'roasted'), ('Tobacco', '담배', 'roasted'),
  ('Pipe Tobacco', '파이프 담배', 'roasted'), ('Burnt Sugar', '탄 설탕', 'roasted'), ('Graham Cracker', '그레이엄 크래커', 'roasted'),
  ('Cedar', '삼나무', 'earthy'), ('Oak', '오크', 'earthy'), ('Leather', '가죽', 'earthy'),
  ('Mushroom', '버섯', 'earthy'), ('Forest Floor', '숲 바닥', 'earthy'), ('Herbal', '허브', 'earthy'),
  ('Green Tea', '녹차', 'earthy'), ('Grassy', '풀', 'earthy'), ('Tomato', '토마토', 'earthy'),
  ('Winey', '와인', 'fermented'), ('Whiskey', '위스키', 'fermented'), ('Rum', '럼', 'fermented'),
  ('Brandy', '브랜디', 'fermented'), ('Yogurt', '요거트', 'fermented'), ('Kombucha', '콤부차', 'fermented'),
  ('Overripe Fruit', '과숙 과일', 'fermented'), ('Cider', '사이다', 'fermented'),
  ('Juicy', '쥬시', 'other'), ('Clean', '깨끗함', 'other'), ('Silky', '실키', 'other'), ('Creamy', '크리미', 'other'),
  ('Bright', '밝음', 'other'), ('Complex', '복합적', 'other'), ('Savory', '감칠맛', 'other')
on conflict (name_en) do nothing;
