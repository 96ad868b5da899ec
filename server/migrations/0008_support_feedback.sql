-- Testimonials the support page shows: public to read (only their name, message and
-- type, and only of the two kinds meant for it), written only by whoever curates
-- them (the owner or the service role). Texts are bounded so that a page of 20 stays small.

create table public.feedback (
  id bigint generated always as identity primary key,
  name text check (char_length(name) <= 100),
  message text check (char_length(message) <= 1000),
  type text not null check (char_length(type) between 1 and 40),
  created_at timestamptz not null default now()
);

alter table public.feedback enable row level security;

-- Every default privilege the hosted backend hands out is taken back; reading the
-- three shown columns stays.
revoke all on public.feedback from anon, authenticated;
grant select (name, message, type) on public.feedback to anon, authenticated;

create policy feedback_shown_kinds_readable on public.feedback
  for select to anon, authenticated using (type in ('praise', 'general'));
