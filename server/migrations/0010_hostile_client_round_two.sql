-- What a hostile client could still do after 0004-0006: speak under a removed account's
-- id, win back a day's posts by deleting them, post texts that show as nothing or as
-- something else, hear "withdrawn" for a code it lost, set the id sequences, switch a
-- limit off by its missing row, revive old family codes, flood the held queue, read
-- replies of held requests, and run reads without bound.

------------------------------------------------------------------------------------------
-- Limits fail closed: an action whose limit row is missing is refused.

create or replace function private.caller_limit(p_name text) returns private.caller_limits
language plpgsql stable
set search_path = ''
as $$
declare
  limits private.caller_limits;
begin
  select * into limits from private.caller_limits where name = p_name;
  if not found then
    perform private.raise_refusal('rate_limited');
  end if;
  return limits;
end
$$;

create or replace function private.require_code_attempts_left(p_caller uuid) returns void
language plpgsql
set search_path = ''
as $$
declare
  limits private.caller_limits;
begin
  select * into limits from private.caller_limits where name = 'failed_code_attempts';
  if not found then
    perform private.raise_refusal('too_many_attempts');
  end if;
  perform pg_advisory_xact_lock(hashtextextended('code_attempts:' || p_caller::text, 0));
  delete from private.code_attempts where caller = p_caller and at <= now() - limits.period;
  if (select count(*) from private.code_attempts where caller = p_caller) >= limits.amount then
    perform private.raise_refusal('too_many_attempts');
  end if;
end
$$;

create or replace function private.note_anonymous_action(p_action text, p_sender uuid) returns boolean
language plpgsql security definer
set search_path = ''
as $$
declare
  limits private.anonymous_limits;
  within_overall boolean;
begin
  select * into limits from private.anonymous_limits where action = p_action;
  if not found then
    perform private.raise_refusal('rate_limited');
  end if;
  perform pg_advisory_xact_lock(hashtextextended('anonymous:' || p_action, 0));
  delete from private.anonymous_events where action = p_action and at < now() - limits.period;
  if (select count(*) from private.anonymous_events
      where action = p_action and sender = p_sender) >= limits.per_sender then
    perform private.raise_refusal('rate_limited');
  end if;
  within_overall := (select count(*) from private.anonymous_events where action = p_action) < limits.overall;
  insert into private.anonymous_events (action, sender) values (p_action, p_sender);
  return within_overall;
end
$$;

------------------------------------------------------------------------------------------
-- The held queue is bounded: requests and feedback held past the overall ceiling count
-- against a daily ceiling of their own, beyond which they are refused.

insert into private.anonymous_limits values ('held', 6, 500, interval '1 day');

create function private.note_held_post(p_sender uuid) returns void
language plpgsql
set search_path = ''
as $$
begin
  if not private.note_anonymous_action('held', p_sender) then
    perform private.raise_refusal('rate_limited');
  end if;
end
$$;

------------------------------------------------------------------------------------------
-- An account's posts are counted in a log that deleting a post does not touch.

create table private.account_events (
  id bigint generated always as identity primary key,
  action text not null,
  account uuid not null,
  at timestamptz not null default now()
);
create index account_events_by_account on private.account_events (action, account, at);

insert into private.account_events (action, account, at)
  select 'feature_request', r.user_id, r.created_at from public.feature_requests r
  where r.created_at > now() - (select period from private.caller_limits where name = 'account_requests')
    and exists (select 1 from auth.users u where u.id = r.user_id);

-- Counts one action of a signed-in account against the named limit, or refuses it.
create function private.note_account_action(p_action text, p_account uuid, p_limit text) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  limits private.caller_limits := private.caller_limit(p_limit);
begin
  perform pg_advisory_xact_lock(hashtextextended(p_limit || ':' || p_account::text, 0));
  delete from private.account_events
  where action = p_action and account = p_account and at <= now() - limits.period;
  if (select count(*) from private.account_events
      where action = p_action and account = p_account) >= limits.amount then
    perform private.raise_refusal('rate_limited');
  end if;
  insert into private.account_events (action, account) values (p_action, p_account);
end
$$;

create or replace function private.feature_request_insert_rules() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  api_role text := current_setting('role');
begin
  if api_role = 'anon' then
    -- Someone else's id is refused by the row rules, before any budget answers for it.
    if private.is_registered_user(new.user_id) then
      return new;
    end if;
    if not private.note_anonymous_action('feature_request', new.user_id) then
      perform private.note_held_post(new.user_id);
      new.status := 'held';
    end if;
  elsif api_role = 'authenticated' then
    if new.user_id is distinct from auth.uid() then
      return new;
    end if;
    perform private.note_account_action('feature_request', new.user_id, 'account_requests');
  end if;
  return new;
end
$$;

create or replace function private.feedback_insert_rules() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  api_role text := current_setting('role');
begin
  new.anonymous := api_role = 'anon';
  if api_role not in ('anon', 'authenticated') then
    return new;
  end if;
  -- Someone else's id is refused by the row rules, before any limit answers for it.
  if (api_role = 'authenticated' and new.user_id is distinct from auth.uid())
     or (api_role = 'anon' and private.is_registered_user(new.user_id)) then
    return new;
  end if;
  perform private.require_feedback_allowed(new.user_id, api_role = 'authenticated');
  if new.anonymous and not private.note_anonymous_action('feedback', new.user_id) then
    perform private.note_held_post(new.user_id);
    new.held := true;
  end if;
  return new;
end
$$;

------------------------------------------------------------------------------------------
-- A removed account's id is not a free device id: it is remembered, and the account's
-- community rows go with it (its buddy, family and profile rows already do).

create table private.removed_accounts (
  id uuid primary key,
  removed_at timestamptz not null default now()
);

create or replace function private.is_registered_user(p_id uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from auth.users u where u.id = p_id)
      or exists (select 1 from private.removed_accounts r where r.id = p_id)
$$;

create function private.forget_community_rows(p_account uuid) returns void
language plpgsql
set search_path = ''
as $$
declare
  voted_on uuid[];
begin
  -- Their replies and votes go with the requests.
  delete from public.feature_requests where user_id = p_account;
  with gone as (
    delete from public.feature_request_votes
    where user_id = p_account and not anonymous
    returning feature_request_id)
  select array_agg(distinct feature_request_id) into voted_on from gone;
  update public.feature_requests r
  set vote_count = (select count(*) from public.feature_request_votes v where v.feature_request_id = r.id)
  where r.id = any (voted_on);
  delete from public.feature_request_replies where author_id = p_account and author_role = 'requester';
  delete from public.app_feedback where user_id = p_account and not anonymous;
  delete from private.account_events where account = p_account;
  delete from private.code_attempts where caller = p_account;
end
$$;

create function private.forget_removed_account() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  insert into private.removed_accounts (id) values (old.id) on conflict (id) do nothing;
  perform private.forget_community_rows(old.id);
  return old;
end
$$;

create trigger on_auth_user_removed after delete on auth.users
  for each row execute function private.forget_removed_account();

-- Accounts removed before this rule, found by the rows only an account can have written.
create function private.remember_removed_accounts() returns void
language plpgsql
set search_path = ''
as $$
declare
  account uuid;
begin
  for account in
    select distinct ids.id from (
      select user_id as id from public.deletion_requests
      union select user_id from public.feature_request_votes where not anonymous
      union select user_id from public.app_feedback where not anonymous
      union select author_id from public.feature_request_replies where author_role = 'requester'
      union select created_by from public.families) ids
    where ids.id is not null and not exists (select 1 from auth.users u where u.id = ids.id)
  loop
    insert into private.removed_accounts (id) values (account) on conflict (id) do nothing;
    perform private.forget_community_rows(account);
  end loop;
end
$$;

select private.remember_removed_accounts();

------------------------------------------------------------------------------------------
-- Texts: blank means nothing visible, and controls stay out.
--
-- Invisible: white space, every Default_Ignorable code point, the Braille blank and the
-- Hangul fillers. Controls: C0 and C1, and the bidirectional overrides and isolates;
-- descriptions and replies keep their tabs and line breaks.

create or replace function private.is_blank(p_text text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(p_text, '') !~ '[^\s\u0085\u00a0\u00ad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u2800\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufff8\U0001bca0-\U0001bca3\U0001d173-\U0001d17a\U000e0000-\U000e0fff]'
$$;

-- For texts of several lines: the controls of has_hidden_controls but tab, line feed and
-- carriage return.
create function private.has_text_controls(p_text text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(p_text, '') ~ '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]'
$$;

update public.feature_requests
  set description = regexp_replace(description,
        '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g')
  where private.has_text_controls(description);
update public.feature_requests set title = 'Untitled request' where private.is_blank(title);
update public.app_feedback
  set message = regexp_replace(message,
        '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g')
  where private.has_text_controls(message);
update public.profiles
  set display_name = regexp_replace(display_name, '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g')
  where private.has_hidden_controls(display_name);

-- The checks spell their patterns out (see 0004); keep them equal to the helpers above.
-- Requests are rewritten by every vote, and feedback when the team releases it, so both
-- were cleaned above; family names and
-- replies only ever get new texts, which the checks meet.
alter table public.feature_requests
  drop constraint feature_requests_title_check,
  add constraint feature_requests_title_check check (
    char_length(title) <= 200
    and title ~ '[^\s\u0085\u00a0\u00ad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u2800\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufff8\U0001bca0-\U0001bca3\U0001d173-\U0001d17a\U000e0000-\U000e0fff]'
    and title !~ '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]'),
  add constraint feature_requests_description_controls check (
    description !~ '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]');
alter table public.app_feedback
  add constraint app_feedback_message_controls check (
    message !~ '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]');
alter table public.families
  drop constraint families_name_check,
  add constraint families_name_check check (
    char_length(name) <= 100
    and name ~ '[^\s\u0085\u00a0\u00ad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u2800\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufff8\U0001bca0-\U0001bca3\U0001d173-\U0001d17a\U000e0000-\U000e0fff]'
    and name !~ '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]') not valid;
alter table public.feature_request_replies
  drop constraint feature_request_replies_body_check,
  add constraint feature_request_replies_body_check check (
    char_length(body) <= 2000
    and body ~ '[^\s\u0085\u00a0\u00ad\u034f\u061c\u115f\u1160\u1680\u17b4\u17b5\u180b-\u180f\u2000-\u200f\u2028-\u202f\u205f-\u206f\u2800\u3000\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufff8\U0001bca0-\U0001bca3\U0001d173-\U0001d17a\U000e0000-\U000e0fff]'
    and body !~ '[\u0001-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]') not valid;

-- Names from the sign-in account lose their controls as they lose their excess length.
-- Runs with the writer's rights, so the pattern is spelled out here too.
create or replace function private.cut_display_names() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if tg_table_name = 'profiles' then
    new.display_name := left(regexp_replace(new.display_name,
      '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g'), 100);
  else
    new.inviter_display_name := left(regexp_replace(new.inviter_display_name,
      '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g'), 100);
  end if;
  return new;
end
$$;

create or replace function private.require_request_texts(p_title text, p_description text) returns void
language plpgsql
set search_path = ''
as $$
begin
  if private.is_blank(p_title) then
    perform private.raise_refusal('title_required');
  end if;
  if char_length(p_title) > 200 then
    perform private.raise_refusal('title_too_long');
  end if;
  if private.has_hidden_controls(p_title) then
    perform private.raise_refusal('title_invalid');
  end if;
  if char_length(p_description) > 2000 then
    perform private.raise_refusal('description_too_long');
  end if;
  if private.has_text_controls(p_description) then
    perform private.raise_refusal('description_invalid');
  end if;
end
$$;

create or replace function public.create_family(p_name text) returns text
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  family_name text := private.trimmed(p_name);
  family_id uuid;
begin
  if private.is_blank(family_name) then
    perform private.raise_refusal('family_name_required');
  end if;
  if char_length(family_name) > 100 then
    perform private.raise_refusal('family_name_too_long');
  end if;
  if private.has_hidden_controls(family_name) then
    perform private.raise_refusal('family_name_invalid');
  end if;
  if private.is_admin_elsewhere(caller, null) then
    perform private.raise_refusal('already_family_admin');
  end if;
  insert into public.families (name, created_by) values (family_name, caller)
  returning id into family_id;
  insert into public.family_members (family_id, user_id, role) values (family_id, caller, 'admin');
  return family_id::text;
end
$$;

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
  insert into public.feature_request_replies (request_id, author_id, author_role, body)
  values (p_request_id, caller, 'requester', reply_body)
  returning * into reply;
  return json_build_object('id', reply.id, 'request_id', reply.request_id,
    'author_role', reply.author_role, 'author_name', reply.author_name,
    'body', reply.body, 'created_at', reply.created_at);
end
$$;

------------------------------------------------------------------------------------------
-- Replies of a held request are read by the team and its poster only.

create function private.replies_readable(p_request_id uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from public.feature_requests r
                 where r.id = p_request_id and (r.status <> 'held' or r.user_id = auth.uid()))
$$;

drop policy feature_request_replies_read on public.feature_request_replies;
create policy feature_request_replies_read on public.feature_request_replies for select
  to anon, authenticated using (private.replies_readable(request_id));

------------------------------------------------------------------------------------------
-- Family codes live for one admin term of their maker: being demoted, leaving or being
-- removed ends the term, and becoming admin again starts a new one the old codes are
-- not tied to.

alter table public.family_members add column admin_term uuid;
alter table public.family_invites add column inviter_admin_term uuid;

update public.family_members set admin_term = gen_random_uuid() where role = 'admin' and status = 'active';
update public.family_invites i set inviter_admin_term = m.admin_term
  from public.family_members m
  where m.family_id = i.family_id and m.user_id = i.inviter_id and m.status = 'active' and m.role = 'admin';

create function private.start_admin_term() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if new.role = 'admin' and new.status = 'active' then
    if tg_op = 'INSERT' or old.role is distinct from 'admin' or old.status is distinct from 'active' then
      new.admin_term := gen_random_uuid();
    end if;
  else
    new.admin_term := null;
  end if;
  return new;
end
$$;

create trigger family_members_admin_term before insert or update on public.family_members
  for each row execute function private.start_admin_term();

-- As in 0003, and the code takes its maker's current admin term.
create or replace function private.family_invite_rules() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  if current_setting('role') = 'authenticated' then
    if not private.is_family_admin(new.family_id) then
      perform private.raise_refusal('not_family_admin');
    end if;
    if private.active_member_count(new.family_id) >= private.family_capacity() then
      perform private.raise_refusal('family_full');
    end if;
  end if;
  new.inviter_admin_term := (private.active_membership(new.family_id, new.inviter_id)).admin_term;
  return new;
end
$$;

-- A refusal that keeps the attempt it records (see refuse_wrong_code in 0006).
create function private.refuse_counted(p_caller uuid, p_identifier text) returns json
language plpgsql
set search_path = ''
as $$
begin
  insert into private.code_attempts (caller) values (p_caller);
  perform set_config('response.status', '400', true);
  return json_build_object('code', 'P0001', 'message', p_identifier, 'details', null, 'hint', null);
end
$$;

create or replace function private.refuse_wrong_code(p_caller uuid) returns json
language plpgsql
set search_path = ''
as $$
begin
  return private.refuse_counted(p_caller, 'invite_invalid_or_expired');
end
$$;

-- As in 0006; a code admits only within its maker's admin term, and a live code of a
-- full family answers only after counting the attempt.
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
  select * into invite from public.family_invites
  where token = upper(private.trimmed(p_token)) for update;
  if not found or invite.consumed_at is not null or invite.expires_at <= now() then
    return private.refuse_wrong_code(caller);
  end if;
  perform private.lock_family(invite.family_id);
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
-- A withdrawal that waited on an accept of the same code reports that it lost it.

create or replace function public.withdraw_family_invite(p_invite_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  family uuid;
begin
  select family_id into family from public.family_invites
  where id = p_invite_id and consumed_at is null;
  if not found then
    perform private.raise_refusal('invite_invalid_or_expired');
  end if;
  perform private.require_family_admin(family, caller);
  delete from public.family_invites where id = p_invite_id and consumed_at is null;
  if not found then
    perform private.raise_refusal('invite_invalid_or_expired');
  end if;
end
$$;

------------------------------------------------------------------------------------------
-- The API roles own no sequence: the hosted backend's default grants hand them every
-- new one, which would let them set the loaders' next ids.

revoke all on all sequences in schema public from anon, authenticated;
revoke all on all sequences in schema private from anon, authenticated;
alter default privileges in schema public revoke all on sequences from anon, authenticated;

------------------------------------------------------------------------------------------
-- Reads are bounded by the project itself; the REST layer applies each role's settings
-- to the requests it runs as that role.

alter role anon set statement_timeout = '3s';
alter role authenticated set statement_timeout = '8s';

------------------------------------------------------------------------------------------

revoke execute on function private.note_held_post(uuid), private.note_account_action(text, uuid, text),
  private.forget_community_rows(uuid), private.forget_removed_account(),
  private.remember_removed_accounts(), private.has_text_controls(text),
  private.replies_readable(uuid), private.start_admin_term(), private.refuse_counted(uuid, text)
  from public, anon, authenticated;
grant execute on function private.replies_readable(uuid) to anon, authenticated;
grant execute on all functions in schema private to service_role;
