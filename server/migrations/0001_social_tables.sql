-- Tables of the social features: profiles, account deletion requests, Spiritual Buddy,
-- Family Circle and the community's feature requests and feedback.
--
-- The REST layer hands every new public table to anon and authenticated; each table
-- below takes all of that back and grants only the commands and columns the app uses.
-- Columns the server owns (tokens, expiry, vote counts, status, founding flag) are never
-- granted for writing.

create schema private;
-- Policies run as the caller and call the helpers kept here; the REST layer does not
-- expose this schema.
grant usage on schema private to anon, authenticated, service_role;

-- An invite code a person can read aloud or type: 8 characters from an alphabet without
-- 0/O and 1/I, drawn from the last eight bytes of a version-4 UUID, whose low five bits are all random.
create function private.new_invite_code() returns text
language sql volatile
set search_path = ''
as $$
  select string_agg(substr('ABCDEFGHJKLMNPQRSTUVWXYZ23456789',
                           get_byte(b.bytes, i) % 32 + 1, 1), '' order by i)
  from (select uuid_send(gen_random_uuid()) as bytes) b, generate_series(8, 15) as i
$$;
-- Buddy and family codes alike are good for seven days (the invite screens promise it).
create function private.invite_expiry() returns timestamptz
language sql stable
set search_path = ''
as $$
  select now() + interval '7 days'
$$;

revoke execute on function private.new_invite_code(), private.invite_expiry() from public;
grant execute on function private.new_invite_code(), private.invite_expiry()
  to authenticated, service_role;

-- Texts typed by people lose leading and trailing white space of every kind (the app
-- trims line breaks and tabs too, not only spaces).
create function private.trimmed(p_text text) returns text
language sql immutable
set search_path = ''
as $$
  select regexp_replace(coalesce(p_text, ''), '^\s+|\s+$', '', 'g')
$$;

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  display_name text,
  is_founding_member boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.deletion_requests (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  email text,
  -- The device's local date and time, sent without a zone.
  requested_at timestamp,
  created_at timestamptz not null default now()
);

create table public.buddy_invites (
  id uuid primary key default gen_random_uuid(),
  token text not null unique default private.new_invite_code(),
  inviter_id uuid not null references auth.users (id) on delete cascade,
  inviter_display_name text,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null default private.invite_expiry(),
  consumed_at timestamptz,
  consumed_by uuid references auth.users (id) on delete set null
);

create table public.buddy_links (
  id uuid primary key default gen_random_uuid(),
  user_a_id uuid not null references auth.users (id) on delete cascade,
  user_b_id uuid not null references auth.users (id) on delete cascade,
  status text not null default 'active' check (status in ('active', 'revoked')),
  created_at timestamptz not null default now(),
  revoked_at timestamptz,
  check (user_a_id <> user_b_id)
);
-- One active link per pair, whichever of the two invited.
create unique index buddy_links_one_active_pair on public.buddy_links
  (least(user_a_id, user_b_id), greatest(user_a_id, user_b_id)) where status = 'active';
create index buddy_links_user_b on public.buddy_links (user_b_id) where status = 'active';
create index buddy_links_user_a on public.buddy_links (user_a_id) where status = 'active';

create table public.buddy_prayer_status (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  prayer_date date not null,
  prayer_name text not null check (prayer_name in ('Fajr', 'Dhuhr', 'Asr', 'Maghrib', 'Isha')),
  window_end_at timestamptz not null,
  completed_at timestamptz,
  updated_at timestamptz not null default now(),
  -- The app's upserts name exactly these columns as their conflict target.
  unique (user_id, prayer_date, prayer_name)
);
create index buddy_prayer_status_day on public.buddy_prayer_status (prayer_date, user_id);

create table public.families (
  id uuid primary key default gen_random_uuid(),
  name text not null check (name ~ '\S'),
  -- Kept after the creator's account is gone: the app reads it as required text.
  created_by uuid not null,
  created_at timestamptz not null default now()
);

create table public.family_members (
  id uuid primary key default gen_random_uuid(),
  family_id uuid not null references public.families (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'member' check (role in ('admin', 'member')),
  status text not null default 'active' check (status in ('active', 'left', 'removed')),
  joined_at timestamptz not null default now(),
  removed_at timestamptz
);
create unique index family_members_one_active on public.family_members (family_id, user_id)
  where status = 'active';
create index family_members_user on public.family_members (user_id) where status = 'active';

create table public.family_invites (
  id uuid primary key default gen_random_uuid(),
  token text not null unique default private.new_invite_code(),
  family_id uuid not null references public.families (id) on delete cascade,
  inviter_id uuid not null references auth.users (id) on delete cascade,
  inviter_display_name text,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null default private.invite_expiry(),
  consumed_at timestamptz,
  consumed_by uuid references auth.users (id) on delete set null
);

-- Community rows carry a signed-out sender's device-made id in user_id, so user_id is
-- not a reference to auth.users there.
create table public.feature_requests (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  title text not null check (title ~ '\S'),
  description text not null default '',
  vote_count integer not null default 0,
  status text not null default 'pending' check (status in
    ('pending', 'planned', 'in_progress', 'shipped', 'resolved', 'done', 'completed', 'declined')),
  created_at timestamptz not null default now(),
  edited_at timestamptz
);
create index feature_requests_votes on public.feature_requests (vote_count desc);
create index feature_requests_user on public.feature_requests (user_id, created_at);

create table public.feature_request_replies (
  id uuid primary key default gen_random_uuid(),
  request_id uuid not null references public.feature_requests (id) on delete cascade,
  author_id uuid,
  author_role text not null default 'requester' check (author_role in ('requester', 'team')),
  author_name text,
  body text not null check (body ~ '\S' and char_length(body) <= 2000),
  created_at timestamptz not null default now()
);
create index feature_request_replies_request on public.feature_request_replies (request_id, created_at);

create table public.feature_request_votes (
  id uuid primary key default gen_random_uuid(),
  feature_request_id uuid not null references public.feature_requests (id) on delete cascade,
  user_id uuid not null,
  -- Cast by a signed-out sender: only such votes are readable without a session.
  anonymous boolean not null default false,
  created_at timestamptz not null default now(),
  unique (feature_request_id, user_id)
);
create index feature_request_votes_user on public.feature_request_votes (user_id);

create table public.app_feedback (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null,
  rating integer not null check (rating between 1 and 5),
  message text not null default '' check (char_length(message) <= 500),
  anonymous boolean not null default false,
  created_at timestamptz not null default now()
);
create index app_feedback_user on public.app_feedback (user_id, created_at);

-- What the API roles may touch, command by command and column by column.
revoke all on public.profiles, public.deletion_requests, public.buddy_invites,
  public.buddy_links, public.buddy_prayer_status, public.families, public.family_members,
  public.family_invites, public.feature_requests, public.feature_request_replies,
  public.feature_request_votes, public.app_feedback
  from anon, authenticated;

grant select on public.profiles to authenticated;
-- An upsert that merges rewrites every column it sends, the key included.
grant insert (id, display_name), update (id, display_name) on public.profiles to authenticated;

grant insert (user_id, email, requested_at) on public.deletion_requests to authenticated;

grant select on public.buddy_invites to authenticated;
grant insert (inviter_id, inviter_display_name) on public.buddy_invites to authenticated;

grant select on public.buddy_links to authenticated;
grant update (status, revoked_at) on public.buddy_links to authenticated;

-- Signed out, the family dashboard's status read answers no rows rather than an error.
grant select on public.buddy_prayer_status to anon, authenticated;
grant insert (user_id, prayer_date, prayer_name, window_end_at, completed_at),
      update (user_id, prayer_date, prayer_name, window_end_at, completed_at)
  on public.buddy_prayer_status to authenticated;

grant select, delete on public.families to authenticated;
grant update (name) on public.families to authenticated;

grant select on public.family_members to authenticated;

grant select on public.family_invites to authenticated;
grant insert (family_id, inviter_id, inviter_display_name) on public.family_invites to authenticated;

grant select on public.feature_requests to anon, authenticated;
grant insert (user_id, title, description) on public.feature_requests to anon, authenticated;
grant delete on public.feature_requests to authenticated;

grant select (id, request_id, author_role, author_name, body, created_at)
  on public.feature_request_replies to anon, authenticated;

grant select (id, feature_request_id, user_id, created_at) on public.feature_request_votes
  to anon, authenticated;

grant select (id, user_id, rating, message, created_at) on public.app_feedback to authenticated;
grant select (id, user_id, created_at) on public.app_feedback to anon;
grant insert (user_id, rating, message) on public.app_feedback to anon, authenticated;
