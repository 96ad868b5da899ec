-- The hadith library the readers page through: one row per hadith, public to read,
-- written only by whoever loads the collections (the owner or the service role).
--
-- Texts are bounded so that one row can never be large enough to stall a page of
-- 1,000: keys and titles 200 characters, headings 2,000, narrators 1,000, the hadith
-- texts 50,000 each.

create table public.hadiths_detailed (
  id bigint primary key,
  collection text not null check (char_length(collection) between 1 and 200),
  book_number integer,
  book_slug text check (char_length(book_slug) <= 200),
  volume integer,
  chapter_id integer,
  chapter_english text check (char_length(chapter_english) <= 1000),
  chapter_arabic text check (char_length(chapter_arabic) <= 1000),
  hadith_number integer,
  heading_english text check (char_length(heading_english) <= 2000),
  heading_arabic text check (char_length(heading_arabic) <= 2000),
  english_narrator text check (char_length(english_narrator) <= 1000),
  english_text text check (char_length(english_text) <= 50000),
  arabic_text text check (char_length(arabic_text) <= 50000),
  status text check (char_length(status) <= 200),
  source text check (char_length(source) <= 200)
);

-- Serves the chapter and reader pages: one collection (and chapter) in hadith order,
-- ties broken by id so that pages never overlap or skip.
create index hadiths_detailed_by_chapter
  on public.hadiths_detailed (collection, chapter_english, hadith_number, id);
create index hadiths_detailed_by_number on public.hadiths_detailed (collection, hadith_number, id);

alter table public.hadiths_detailed enable row level security;

-- Every default privilege the hosted backend hands out is taken back; reading stays.
revoke all on public.hadiths_detailed from anon, authenticated;
grant select on public.hadiths_detailed to anon, authenticated;

create policy hadiths_detailed_readable on public.hadiths_detailed
  for select to anon, authenticated using (true);

-- The collection keys, each once, for the collections screen.
create function public.get_distinct_collections_from_detailed()
returns table (collection text)
language sql stable
security invoker
set search_path = ''
as $$
  select distinct h.collection from public.hadiths_detailed h order by h.collection
$$;

revoke all on function public.get_distinct_collections_from_detailed() from public, anon, authenticated;
grant execute on function public.get_distinct_collections_from_detailed() to anon, authenticated;
