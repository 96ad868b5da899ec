-- What a hostile client could still do after 0010: reply without end, write under a
-- removed account, break one-line texts with line separators, deadlock accepting against
-- withdrawing one code, store rows without bound per account, and make every policy
-- parse the token's claims once per row.

------------------------------------------------------------------------------------------
-- Policies read the caller once per statement: `(select auth.uid())` is evaluated once,
-- a bare call once per row (parsing the token's claims each time). The helpers that
-- policies call per row take the caller as an argument for the same reason.

create function private.is_family_member(p_family_id uuid, p_caller uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select (private.active_membership(p_family_id, p_caller)).id is not null
$$;

create function private.is_family_admin(p_family_id uuid, p_caller uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select (private.active_membership(p_family_id, p_caller)).role is not distinct from 'admin'
$$;

create function private.shares_prayers_with(p_other uuid, p_caller uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (
           select 1 from public.buddy_links l
           where l.status = 'active'
             and ((l.user_a_id = p_caller and l.user_b_id = p_other)
               or (l.user_b_id = p_caller and l.user_a_id = p_other)))
      or exists (
           select 1 from public.family_members mine
           join public.family_members theirs on theirs.family_id = mine.family_id
           where mine.user_id = p_caller and mine.status = 'active'
             and theirs.user_id = p_other and theirs.status = 'active')
$$;

create function private.replies_readable(p_request_id uuid, p_caller uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from public.feature_requests r
                 where r.id = p_request_id and (r.status <> 'held' or r.user_id = p_caller))
$$;

alter policy profiles_read on public.profiles
  using (id = (select auth.uid()) or private.shares_prayers_with(id, (select auth.uid())));
alter policy profiles_insert_own on public.profiles with check (id = (select auth.uid()));
alter policy profiles_update_own on public.profiles
  using (id = (select auth.uid())) with check (id = (select auth.uid()));

alter policy deletion_requests_insert_own on public.deletion_requests
  with check (user_id = (select auth.uid()));

alter policy buddy_invites_read_own on public.buddy_invites using (inviter_id = (select auth.uid()));
alter policy buddy_invites_insert_own on public.buddy_invites with check (inviter_id = (select auth.uid()));

alter policy buddy_links_read_own on public.buddy_links
  using ((select auth.uid()) in (user_a_id, user_b_id));
alter policy buddy_links_revoke on public.buddy_links
  using ((select auth.uid()) in (user_a_id, user_b_id) and status = 'active')
  with check ((select auth.uid()) in (user_a_id, user_b_id) and status = 'revoked');

alter policy buddy_prayer_status_read on public.buddy_prayer_status
  using (user_id = (select auth.uid()) or private.shares_prayers_with(user_id, (select auth.uid())));
alter policy buddy_prayer_status_insert_own on public.buddy_prayer_status
  with check (user_id = (select auth.uid()));
alter policy buddy_prayer_status_update_own on public.buddy_prayer_status
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));

alter policy families_read_member on public.families
  using (private.is_family_member(id, (select auth.uid())));
alter policy families_update_member on public.families
  using (private.is_family_member(id, (select auth.uid())))
  with check (private.is_family_member(id, (select auth.uid())));
alter policy families_delete_member on public.families
  using (private.is_family_member(id, (select auth.uid())));

alter policy family_members_read on public.family_members
  using (private.is_family_member(family_id, (select auth.uid())));

alter policy family_invites_read_own on public.family_invites using (inviter_id = (select auth.uid()));
alter policy family_invites_read_admin on public.family_invites
  using (private.is_family_admin(family_id, (select auth.uid())));
alter policy family_invites_insert_admin on public.family_invites
  with check (inviter_id = (select auth.uid()) and private.is_family_admin(family_id, (select auth.uid())));

alter policy feature_requests_insert_own on public.feature_requests
  with check (user_id = (select auth.uid()));
alter policy feature_requests_delete_own on public.feature_requests
  using (user_id = (select auth.uid()));

alter policy feature_request_replies_read on public.feature_request_replies
  using (private.replies_readable(request_id, (select auth.uid())));

alter policy feature_request_votes_read_own on public.feature_request_votes
  using (user_id = (select auth.uid()) and not anonymous);

alter policy app_feedback_read_own on public.app_feedback using (user_id = (select auth.uid()));
alter policy app_feedback_insert_own on public.app_feedback with check (user_id = (select auth.uid()));

------------------------------------------------------------------------------------------
-- Replies: each account's replies are counted in the log that deleting does not touch,
-- against a daily cap. The list tells how many replies a request has and whether the
-- team answered, so that a reader can fetch only the latest few with it.

insert into private.caller_limits values ('account_replies', 30, interval '1 day');

insert into private.account_events (action, account, at)
  select 'reply', r.author_id, r.created_at from public.feature_request_replies r
  where r.author_role = 'requester' and r.author_id is not null
    and r.created_at > now() - interval '1 day';

-- As in 0005, with (select auth.uid()) and the thread's size; the columns the app reads
-- stay as they were.
create or replace view public.feature_request_list with (security_barrier) as
  select r.id,
         case when r.user_id = (select auth.uid()) then r.user_id end as user_id,
         r.title, r.description, r.vote_count, r.status, r.created_at, r.edited_at,
         (select count(*)::integer from public.feature_request_replies p
          where p.request_id = r.id) as reply_count,
         exists (select 1 from public.feature_request_replies p
                 where p.request_id = r.id and p.author_role = 'team') as team_replied
  from public.feature_requests r
  where r.status <> 'held';
-- The thread's latest replies first, for a reader that asks for a few.
create index feature_request_replies_latest on public.feature_request_replies (request_id, created_at desc, id desc);

------------------------------------------------------------------------------------------
-- A removed account writes nothing, and its removal waits for its writes in flight.
--
-- Every signed-in write first takes a key-share lock on the caller's account row: a
-- removed caller (whose token the REST layer still honours until it expires) finds no
-- row and is refused, and removing an account waits until the writes holding the lock
-- have committed, so the clean-up that follows sees them.

create function private.lock_live_caller() returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := auth.uid();
begin
  if caller is null or current_setting('role') <> 'authenticated' then
    return;
  end if;
  perform 1 from auth.users u where u.id = caller for key share;
  if not found then
    perform private.raise_refusal('account_removed');
  end if;
end
$$;

-- Volatile now: it locks.
create or replace function private.require_caller() returns uuid
language plpgsql volatile
set search_path = ''
as $$
declare
  caller uuid := auth.uid();
begin
  if caller is null then
    perform private.raise_refusal('not_signed_in');
  end if;
  perform private.lock_live_caller();
  return caller;
end
$$;

-- As in 0003, and a signed-in sender must still have its account.
create or replace function private.community_sender(p_user_id uuid) returns uuid
language plpgsql volatile
set search_path = ''
as $$
declare
  caller uuid := auth.uid();
begin
  if caller is not null then
    if p_user_id is distinct from caller then
      perform private.raise_refusal('user_id_mismatch');
    end if;
    perform private.lock_live_caller();
    return caller;
  end if;
  if p_user_id is null then
    perform private.raise_refusal('anonymous_id_required');
  end if;
  if private.is_registered_user(p_user_id) then
    perform private.raise_refusal('user_id_mismatch');
  end if;
  return p_user_id;
end
$$;

create or replace function private.vote_sender(p_user_id uuid) returns uuid
language plpgsql volatile
set search_path = ''
as $$
begin
  if auth.uid() is not null then
    return private.community_sender(p_user_id);
  end if;
  if p_user_id is null then
    perform private.raise_refusal('anonymous_id_required');
  end if;
  return p_user_id;
end
$$;

-- Direct writes through the REST layer take the same lock before any row is touched.
create function private.writer_must_be_live() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  perform private.lock_live_caller();
  return null;
end
$$;

do $$
declare
  target text;
begin
  foreach target in array array['profiles', 'deletion_requests', 'buddy_invites', 'buddy_links',
    'buddy_prayer_status', 'families', 'family_members', 'family_invites', 'feature_requests',
    'feature_request_replies', 'feature_request_votes', 'app_feedback']
  loop
    execute format('create trigger %I before insert or update or delete on public.%I '
                   'for each statement execute function private.writer_must_be_live()',
                   target || '_writer_live', target);
  end loop;
end
$$;

-- Removal straight from the accounts table hands the account's families on as the app's
-- own clean-up does: the last member's family ends, a sole admin's role passes on. It
-- runs before the row goes, while the memberships still exist.
create function private.hand_on_families_of_removed() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  family uuid;
begin
  for family in
    select m.family_id from public.family_members m
    where m.user_id = old.id and m.status = 'active' order by m.family_id
  loop
    perform private.lock_family(family);
    perform private.depart_family(family, old.id, true);
  end loop;
  return old;
end
$$;

create trigger before_auth_user_removed before delete on auth.users
  for each row execute function private.hand_on_families_of_removed();

-- Families left by removals before this rule are put right the same way: those without
-- members end, those without an admin get the longest-standing member who runs no other.
delete from public.families f
  where not exists (select 1 from public.family_members m where m.family_id = f.id and m.status = 'active');
do $$
declare
  family uuid;
  candidate uuid;
begin
  for family in
    select f.id from public.families f
    where not exists (select 1 from public.family_members m
                      where m.family_id = f.id and m.status = 'active' and m.role = 'admin')
    order by f.id
  loop
    for candidate in
      select m.user_id from public.family_members m
      where m.family_id = family and m.status = 'active' order by m.joined_at, m.id
    loop
      if not private.is_admin_elsewhere(candidate, family) then
        update public.family_members set role = 'admin'
        where family_id = family and user_id = candidate and status = 'active';
        exit;
      end if;
    end loop;
  end loop;
end
$$;

------------------------------------------------------------------------------------------
-- One-line texts (titles, family names, display and inviter names) refuse the line and
-- paragraph separators, which break them onto two lines; texts of several lines keep
-- them as they keep line feeds. Blank also covers the interlinear annotation characters,
-- the object replacement character, and texts of combining marks alone.

-- What takes no room or shows nothing of its own: spaces, Default_Ignorable code points,
-- fillers, and every combining mark (General_Category M).
create function private.invisible_class() returns text
language sql immutable
set search_path = ''
as $$
  select '\s\u0085\u00a0\u00ad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f'
    || '\u2000-\u200f\u2028-\u202f\u205f-\u206f\u2800\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0'
    || '\ufff0-\ufffc\U0001bca0-\U0001bca3\U0001d173-\U0001d17a\U000e0000-\U000e0fff'
    || '\u0300-\u036f\u0483-\u0489\u0591-\u05bd\u05bf\u05c1-\u05c2\u05c4-\u05c5\u05c7\u0610-\u061a'
    || '\u064b-\u065f\u0670\u06d6-\u06dc\u06df-\u06e4\u06e7-\u06e8\u06ea-\u06ed\u0711\u0730-\u074a'
    || '\u07a6-\u07b0\u07eb-\u07f3\u07fd\u0816-\u0819\u081b-\u0823\u0825-\u0827\u0829-\u082d'
    || '\u0859-\u085b\u0898-\u089f\u08ca-\u08e1\u08e3-\u0903\u093a-\u093c\u093e-\u094f\u0951-\u0957'
    || '\u0962-\u0963\u0981-\u0983\u09bc\u09be-\u09c4\u09c7-\u09c8\u09cb-\u09cd\u09d7\u09e2-\u09e3'
    || '\u09fe\u0a01-\u0a03\u0a3c\u0a3e-\u0a42\u0a47-\u0a48\u0a4b-\u0a4d\u0a51\u0a70-\u0a71\u0a75'
    || '\u0a81-\u0a83\u0abc\u0abe-\u0ac5\u0ac7-\u0ac9\u0acb-\u0acd\u0ae2-\u0ae3\u0afa-\u0aff'
    || '\u0b01-\u0b03\u0b3c\u0b3e-\u0b44\u0b47-\u0b48\u0b4b-\u0b4d\u0b55-\u0b57\u0b62-\u0b63\u0b82'
    || '\u0bbe-\u0bc2\u0bc6-\u0bc8\u0bca-\u0bcd\u0bd7\u0c00-\u0c04\u0c3c\u0c3e-\u0c44\u0c46-\u0c48'
    || '\u0c4a-\u0c4d\u0c55-\u0c56\u0c62-\u0c63\u0c81-\u0c83\u0cbc\u0cbe-\u0cc4\u0cc6-\u0cc8'
    || '\u0cca-\u0ccd\u0cd5-\u0cd6\u0ce2-\u0ce3\u0d00-\u0d03\u0d3b-\u0d3c\u0d3e-\u0d44\u0d46-\u0d48'
    || '\u0d4a-\u0d4d\u0d57\u0d62-\u0d63\u0d81-\u0d83\u0dca\u0dcf-\u0dd4\u0dd6\u0dd8-\u0ddf'
    || '\u0df2-\u0df3\u0e31\u0e34-\u0e3a\u0e47-\u0e4e\u0eb1\u0eb4-\u0ebc\u0ec8-\u0ecd\u0f18-\u0f19'
    || '\u0f35\u0f37\u0f39\u0f3e-\u0f3f\u0f71-\u0f84\u0f86-\u0f87\u0f8d-\u0f97\u0f99-\u0fbc\u0fc6'
    || '\u102b-\u103e\u1056-\u1059\u105e-\u1060\u1062-\u1064\u1067-\u106d\u1071-\u1074\u1082-\u108d'
    || '\u108f\u109a-\u109d\u135d-\u135f\u1712-\u1715\u1732-\u1734\u1752-\u1753\u1772-\u1773'
    || '\u17b4-\u17d3\u17dd\u180b-\u180d\u180f\u1885-\u1886\u18a9\u1920-\u192b\u1930-\u193b'
    || '\u1a17-\u1a1b\u1a55-\u1a5e\u1a60-\u1a7c\u1a7f\u1ab0-\u1ace\u1b00-\u1b04\u1b34-\u1b44'
    || '\u1b6b-\u1b73\u1b80-\u1b82\u1ba1-\u1bad\u1be6-\u1bf3\u1c24-\u1c37\u1cd0-\u1cd2\u1cd4-\u1ce8'
    || '\u1ced\u1cf4\u1cf7-\u1cf9\u1dc0-\u1dff\u20d0-\u20f0\u2cef-\u2cf1\u2d7f\u2de0-\u2dff'
    || '\u302a-\u302f\u3099-\u309a\ua66f-\ua672\ua674-\ua67d\ua69e-\ua69f\ua6f0-\ua6f1\ua802\ua806'
    || '\ua80b\ua823-\ua827\ua82c\ua880-\ua881\ua8b4-\ua8c5\ua8e0-\ua8f1\ua8ff\ua926-\ua92d'
    || '\ua947-\ua953\ua980-\ua983\ua9b3-\ua9c0\ua9e5\uaa29-\uaa36\uaa43\uaa4c-\uaa4d\uaa7b-\uaa7d'
    || '\uaab0\uaab2-\uaab4\uaab7-\uaab8\uaabe-\uaabf\uaac1\uaaeb-\uaaef\uaaf5-\uaaf6\uabe3-\uabea'
    || '\uabec-\uabed\ufb1e\ufe00-\ufe0f\ufe20-\ufe2f\U000101fd\U000102e0\U00010376-\U0001037a'
    || '\U00010a01-\U00010a03\U00010a05-\U00010a06\U00010a0c-\U00010a0f\U00010a38-\U00010a3a'
    || '\U00010a3f\U00010ae5-\U00010ae6\U00010d24-\U00010d27\U00010eab-\U00010eac'
    || '\U00010f46-\U00010f50\U00010f82-\U00010f85\U00011000-\U00011002\U00011038-\U00011046'
    || '\U00011070\U00011073-\U00011074\U0001107f-\U00011082\U000110b0-\U000110ba\U000110c2'
    || '\U00011100-\U00011102\U00011127-\U00011134\U00011145-\U00011146\U00011173'
    || '\U00011180-\U00011182\U000111b3-\U000111c0\U000111c9-\U000111cc\U000111ce-\U000111cf'
    || '\U0001122c-\U00011237\U0001123e\U000112df-\U000112ea\U00011300-\U00011303'
    || '\U0001133b-\U0001133c\U0001133e-\U00011344\U00011347-\U00011348\U0001134b-\U0001134d'
    || '\U00011357\U00011362-\U00011363\U00011366-\U0001136c\U00011370-\U00011374'
    || '\U00011435-\U00011446\U0001145e\U000114b0-\U000114c3\U000115af-\U000115b5'
    || '\U000115b8-\U000115c0\U000115dc-\U000115dd\U00011630-\U00011640\U000116ab-\U000116b7'
    || '\U0001171d-\U0001172b\U0001182c-\U0001183a\U00011930-\U00011935\U00011937-\U00011938'
    || '\U0001193b-\U0001193e\U00011940\U00011942-\U00011943\U000119d1-\U000119d7'
    || '\U000119da-\U000119e0\U000119e4\U00011a01-\U00011a0a\U00011a33-\U00011a39'
    || '\U00011a3b-\U00011a3e\U00011a47\U00011a51-\U00011a5b\U00011a8a-\U00011a99'
    || '\U00011c2f-\U00011c36\U00011c38-\U00011c3f\U00011c92-\U00011ca7\U00011ca9-\U00011cb6'
    || '\U00011d31-\U00011d36\U00011d3a\U00011d3c-\U00011d3d\U00011d3f-\U00011d45\U00011d47'
    || '\U00011d8a-\U00011d8e\U00011d90-\U00011d91\U00011d93-\U00011d97\U00011ef3-\U00011ef6'
    || '\U00016af0-\U00016af4\U00016b30-\U00016b36\U00016f4f\U00016f51-\U00016f87'
    || '\U00016f8f-\U00016f92\U00016fe4\U00016ff0-\U00016ff1\U0001bc9d-\U0001bc9e'
    || '\U0001cf00-\U0001cf2d\U0001cf30-\U0001cf46\U0001d165-\U0001d169\U0001d16d-\U0001d172'
    || '\U0001d17b-\U0001d182\U0001d185-\U0001d18b\U0001d1aa-\U0001d1ad\U0001d242-\U0001d244'
    || '\U0001da00-\U0001da36\U0001da3b-\U0001da6c\U0001da75\U0001da84\U0001da9b-\U0001da9f'
    || '\U0001daa1-\U0001daaf\U0001e000-\U0001e006\U0001e008-\U0001e018\U0001e01b-\U0001e021'
    || '\U0001e023-\U0001e024\U0001e026-\U0001e02a\U0001e130-\U0001e136\U0001e2ae'
    || '\U0001e2ec-\U0001e2ef\U0001e8d0-\U0001e8d6\U0001e944-\U0001e94a\U000e0100-\U000e01ef'
$$;

-- The controls a one-line text refuses.
create function private.one_line_controls() returns text
language sql immutable
set search_path = ''
as $$
  select '[\u0001-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]'
$$;

create or replace function private.is_blank(p_text text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(p_text, '') !~ ('[^' || private.invisible_class() || ']')
$$;

create or replace function private.has_hidden_controls(p_text text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(p_text, '') ~ private.one_line_controls()
$$;

update public.feature_requests set title = regexp_replace(title, '[\u2028\u2029]', ' ', 'g')
  where title ~ '[\u2028\u2029]';
update public.feature_requests set title = 'Untitled request' where private.is_blank(title);
update public.families set name = regexp_replace(name, '[\u2028\u2029]', ' ', 'g')
  where name ~ '[\u2028\u2029]';
update public.profiles set display_name = regexp_replace(display_name, '[\u2028\u2029]', ' ', 'g')
  where display_name ~ '[\u2028\u2029]';
update public.buddy_invites
  set inviter_display_name = regexp_replace(inviter_display_name, '[\u2028\u2029]', ' ', 'g')
  where inviter_display_name ~ '[\u2028\u2029]';
update public.family_invites
  set inviter_display_name = regexp_replace(inviter_display_name, '[\u2028\u2029]', ' ', 'g')
  where inviter_display_name ~ '[\u2028\u2029]';

-- The checks run with the writer's rights, who may not call the helpers, so they carry
-- the patterns as text: built here from the helpers, never spelled out twice.
do $$
declare
  visible text := '[^' || private.invisible_class() || ']';
  one_line text := private.one_line_controls();
  several_lines text := '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]';
begin
  execute format('alter table public.feature_requests drop constraint feature_requests_title_check, '
                 'add constraint feature_requests_title_check check ('
                 'char_length(title) <= 200 and title ~ %L and title !~ %L)', visible, one_line);
  execute format('alter table public.families drop constraint families_name_check, '
                 'add constraint families_name_check check ('
                 'char_length(name) <= 100 and name ~ %L and name !~ %L) not valid', visible, one_line);
  execute format('alter table public.feature_request_replies drop constraint feature_request_replies_body_check, '
                 'add constraint feature_request_replies_body_check check ('
                 'char_length(body) <= 2000 and body ~ %L and body !~ %L) not valid', visible, several_lines);
end
$$;

-- Names from the sign-in account: a separator becomes a space, other controls go.
create or replace function private.cut_display_names() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if tg_table_name = 'profiles' then
    new.display_name := left(regexp_replace(regexp_replace(new.display_name, '[\u2028\u2029]', ' ', 'g'),
      '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g'), 100);
  else
    new.inviter_display_name := left(regexp_replace(regexp_replace(new.inviter_display_name,
      '[\u2028\u2029]', ' ', 'g'), '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g'), 100);
  end if;
  return new;
end
$$;

------------------------------------------------------------------------------------------
-- Accepting and withdrawing a family code take their locks in one order, the family's
-- first and then the code's, as deleting a family does (its codes go by cascade).

create or replace function public.accept_family_invite(p_token text) returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  invite public.family_invites;
  inviter public.family_members;
begin
  perform private.require_code_attempts_left(caller);
  -- A code's family never changes: read without a lock, locked after the family.
  select * into invite from public.family_invites where token = upper(private.trimmed(p_token));
  if not found then
    return private.refuse_wrong_code(caller);
  end if;
  perform private.lock_family(invite.family_id);
  select * into invite from public.family_invites where id = invite.id for update;
  if not found or invite.consumed_at is not null or invite.expires_at <= now() then
    return private.refuse_wrong_code(caller);
  end if;
  inviter := private.active_membership(invite.family_id, invite.inviter_id);
  if inviter.role is distinct from 'admin' or invite.inviter_admin_term is null
     or inviter.admin_term is distinct from invite.inviter_admin_term then
    return private.refuse_wrong_code(caller);
  end if;
  if (private.active_membership(invite.family_id, caller)).id is not null then
    perform private.raise_refusal('already_family_member');
  end if;
  if private.active_member_count(invite.family_id) >= private.family_capacity() then
    return private.refuse_counted(caller, 'family_full');
  end if;
  insert into public.family_members (family_id, user_id) values (invite.family_id, caller);
  update public.family_invites set consumed_at = now(), consumed_by = caller where id = invite.id;
  return to_json(invite.family_id::text);
end
$$;

------------------------------------------------------------------------------------------
-- Replies count against the account's daily cap.

create or replace function public.reply_to_feature_request(p_request_id uuid, p_body text) returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  reply_body text := private.trimmed(p_body);
  reply public.feature_request_replies;
begin
  perform private.require_own_request(p_request_id, caller);
  if private.is_blank(reply_body) then
    perform private.raise_refusal('reply_body_required');
  end if;
  if char_length(reply_body) > 2000 then
    perform private.raise_refusal('reply_too_long');
  end if;
  if private.has_text_controls(reply_body) then
    perform private.raise_refusal('reply_invalid');
  end if;
  perform private.note_account_action('reply', caller, 'account_replies');
  insert into public.feature_request_replies (request_id, author_id, author_role, body)
  values (p_request_id, caller, 'requester', reply_body)
  returning * into reply;
  return json_build_object('id', reply.id, 'request_id', reply.request_id,
    'author_role', reply.author_role, 'author_name', reply.author_name,
    'body', reply.body, 'created_at', reply.created_at);
end
$$;

------------------------------------------------------------------------------------------
-- Rows per account are bounded.

-- Open codes: an inviter keeps at most this many that can still admit someone; a new
-- one retires the oldest beyond it (the app makes a code each time one is asked for and
-- has no way to withdraw), and codes that can no longer admit anyone are cleared.
create function private.retire_old_codes() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  keep constant integer := 10;
begin
  perform pg_advisory_xact_lock(hashtextextended('open_codes:' || new.inviter_id::text, 0));
  if tg_table_name = 'buddy_invites' then
    delete from public.buddy_invites b
    where b.inviter_id = new.inviter_id and b.consumed_at is null and b.id <> new.id
      and (b.expires_at <= now()
           or b.id not in (select o.id from public.buddy_invites o
                           where o.inviter_id = new.inviter_id and o.consumed_at is null
                             and o.expires_at > now() and o.id <> new.id
                           order by o.created_at desc, o.id desc limit keep - 1));
  else
    delete from public.family_invites f
    where f.inviter_id = new.inviter_id and f.consumed_at is null and f.id <> new.id
      and (f.expires_at <= now()
           or f.inviter_admin_term is distinct from
              (private.active_membership(f.family_id, f.inviter_id)).admin_term
           or f.id not in (select o.id from public.family_invites o
                           where o.inviter_id = new.inviter_id and o.consumed_at is null
                             and o.expires_at > now() and o.id <> new.id
                           order by o.created_at desc, o.id desc limit keep - 1));
  end if;
  return null;
end
$$;

create trigger buddy_invites_retire_old after insert on public.buddy_invites
  for each row execute function private.retire_old_codes();
create trigger family_invites_retire_old after insert on public.family_invites
  for each row execute function private.retire_old_codes();

-- An admin term's open codes go when the term ends (demoted, left, removed): the list
-- of open codes shows only codes that still admit someone.
create function private.clear_codes_of_ended_term() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  delete from public.family_invites i
  where i.family_id = old.family_id and i.inviter_id = old.user_id
    and i.inviter_admin_term = old.admin_term and i.consumed_at is null;
  return null;
end
$$;

create trigger family_members_term_ended after update on public.family_members
  for each row when (old.admin_term is not null and new.admin_term is distinct from old.admin_term)
  execute function private.clear_codes_of_ended_term();

delete from public.family_invites i
  where i.consumed_at is null
    and (i.inviter_admin_term is null
         or i.inviter_admin_term is distinct from
            (private.active_membership(i.family_id, i.inviter_id)).admin_term);

-- Prayer rows: the app publishes from yesterday's last prayer to two weeks ahead; dates
-- are the place's own, a day off the server's at most.
create function private.prayer_date_near_today() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  today date := (now() at time zone 'UTC')::date;
begin
  if current_setting('role') = 'authenticated'
     and new.prayer_date not between today - 3 and today + 16 then
    perform private.raise_refusal('prayer_date_out_of_range');
  end if;
  return new;
end
$$;

create trigger buddy_prayer_status_near_today before insert or update on public.buddy_prayer_status
  for each row execute function private.prayer_date_near_today();

-- Deletion requests: one per account (a new one replaces the earlier), and an e-mail no
-- longer than an address can be.
alter table public.deletion_requests
  add constraint deletion_requests_email_length check (char_length(email) <= 320) not valid;

create function private.one_deletion_request() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  perform pg_advisory_xact_lock(hashtextextended('deletion_request:' || new.user_id::text, 0));
  delete from public.deletion_requests where user_id = new.user_id;
  return new;
end
$$;

create trigger deletion_requests_one_per_account before insert on public.deletion_requests
  for each row execute function private.one_deletion_request();

------------------------------------------------------------------------------------------

revoke execute on function private.is_family_member(uuid, uuid), private.is_family_admin(uuid, uuid),
  private.shares_prayers_with(uuid, uuid), private.replies_readable(uuid, uuid),
  private.lock_live_caller(), private.writer_must_be_live(), private.hand_on_families_of_removed(),
  private.invisible_class(), private.one_line_controls(), private.retire_old_codes(),
  private.clear_codes_of_ended_term(), private.prayer_date_near_today(), private.one_deletion_request()
  from public, anon, authenticated;
grant execute on function private.is_family_member(uuid, uuid), private.is_family_admin(uuid, uuid),
  private.shares_prayers_with(uuid, uuid) to authenticated;
grant execute on function private.replies_readable(uuid, uuid) to anon, authenticated;
grant execute on all functions in schema private to service_role;
