-- The online books shelf and the texts of the day: public to read, written only by
-- whoever loads them (the owner or the service role), like the hadith library.
--
-- Texts are bounded: keys and labels 200 characters, addresses 2,000, the short
-- daily texts 5,000.

create table public.books (
  id bigint generated always as identity primary key,
  category text not null check (char_length(category) between 1 and 200),
  volume_number integer not null check (volume_number >= 0),
  title text check (char_length(title) <= 200),
  cover_url text check (char_length(cover_url) <= 2000),
  file_url text check (char_length(file_url) <= 2000),
  file_size_label text check (char_length(file_size_label) <= 200),
  -- one file per category and volume: the pair names the downloaded file
  unique (category, volume_number)
);

create table public.hadiths (
  id bigint generated always as identity primary key,
  text text not null check (char_length(text) between 1 and 5000),
  source text check (char_length(source) <= 200),
  category text check (char_length(category) <= 200)
);

alter table public.books enable row level security;
alter table public.hadiths enable row level security;

-- Every default privilege the hosted backend hands out is taken back; reading stays.
revoke all on public.books, public.hadiths from anon, authenticated;
grant select on public.books, public.hadiths to anon, authenticated;

create policy books_readable on public.books for select to anon, authenticated using (true);
create policy hadiths_readable on public.hadiths for select to anon, authenticated using (true);
