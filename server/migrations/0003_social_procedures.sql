-- Procedures the app calls, and the triggers that keep the rules no policy can express.
--
-- Every refusal is raised with its snake_case identifier as the whole message; the app
-- maps identifiers to sentences. Procedures run with their owner's rights, take the
-- caller from auth.uid() and never act on an id the caller passes.

create function private.raise_refusal(p_identifier text) returns void
language plpgsql
set search_path = ''
as $$
begin
  raise exception using message = p_identifier, errcode = 'P0001';
end
$$;

create function private.require_caller() returns uuid
language plpgsql stable
set search_path = ''
as $$
declare
  caller uuid := auth.uid();
begin
  if caller is null then
    perform private.raise_refusal('not_signed_in');
  end if;
  return caller;
end
$$;

create function private.touch_updated_at() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.updated_at := now();
  return new;
end
$$;

create trigger profiles_touch before update on public.profiles
  for each row execute function private.touch_updated_at();
create trigger buddy_prayer_status_touch before update on public.buddy_prayer_status
  for each row execute function private.touch_updated_at();

-- A new sign-in account gets its profile row with the name its provider gave.
create function private.create_profile_for_new_user() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  insert into public.profiles (id, display_name)
  values (new.id, coalesce(new.raw_user_meta_data ->> 'full_name', new.raw_user_meta_data ->> 'name'))
  on conflict (id) do nothing;
  return new;
end
$$;

create trigger on_auth_user_created after insert on auth.users
  for each row execute function private.create_profile_for_new_user();

------------------------------------------------------------------------------------------
-- Spiritual Buddy

create function public.accept_buddy_invite(p_user_id uuid, p_token text) returns text
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  invite public.buddy_invites;
  link_id uuid;
begin
  if p_user_id is distinct from caller then
    perform private.raise_refusal('user_id_mismatch');
  end if;

  select * into invite from public.buddy_invites
  where token = upper(private.trimmed(p_token)) for update;
  if not found or invite.consumed_at is not null or invite.expires_at <= now() then
    perform private.raise_refusal('invite_invalid_or_expired');
  end if;
  if invite.inviter_id = caller then
    perform private.raise_refusal('cannot_accept_own_invite');
  end if;

  begin
    insert into public.buddy_links (user_a_id, user_b_id)
    values (invite.inviter_id, caller)
    returning id into link_id;
  exception when unique_violation then
    perform private.raise_refusal('already_linked_to_this_buddy');
  end;

  update public.buddy_invites set consumed_at = now(), consumed_by = caller
  where id = invite.id;
  return link_id::text;
end
$$;

------------------------------------------------------------------------------------------
-- Family Circle

create function private.lock_family(p_family_id uuid) returns boolean
language plpgsql
set search_path = ''
as $$
begin
  perform 1 from public.families where id = p_family_id for update;
  return found;
end
$$;

create function private.require_family_admin(p_family_id uuid, p_caller uuid) returns void
language plpgsql
set search_path = ''
as $$
begin
  if not private.lock_family(p_family_id)
     or (private.active_membership(p_family_id, p_caller)).role is distinct from 'admin' then
    perform private.raise_refusal('not_family_admin');
  end if;
end
$$;

create function private.require_active_member(p_family_id uuid, p_user_id uuid)
returns public.family_members
language plpgsql
set search_path = ''
as $$
declare
  member public.family_members := private.active_membership(p_family_id, p_user_id);
begin
  if member.id is null then
    perform private.raise_refusal('not_family_member');
  end if;
  return member;
end
$$;

-- A family never loses its last admin: true when one other than this member row remains.
create function private.has_other_admin(p_family_id uuid, p_member_id uuid) returns boolean
language sql stable
set search_path = ''
as $$
  select exists (
    select 1 from public.family_members
    where family_id = p_family_id and status = 'active' and role = 'admin' and id <> p_member_id)
$$;

-- One person administers at most one family. Taken under a per-user lock so two
-- concurrent creations or promotions cannot both pass.
create function private.is_admin_elsewhere(p_user_id uuid, p_family_id uuid) returns boolean
language plpgsql
set search_path = ''
as $$
begin
  perform pg_advisory_xact_lock(hashtextextended('family_admin:' || p_user_id::text, 0));
  return exists (
    select 1 from public.family_members
    where user_id = p_user_id and status = 'active' and role = 'admin'
      and family_id is distinct from p_family_id);
end
$$;

create function private.active_member_count(p_family_id uuid) returns integer
language sql stable
set search_path = ''
as $$
  select count(*)::integer from public.family_members
  where family_id = p_family_id and status = 'active'
$$;

create function private.family_capacity() returns integer
language sql immutable
as $$ select 5 $$;

create function public.create_family(p_name text) returns text
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  family_name text := private.trimmed(p_name);
  family_id uuid;
begin
  if family_name = '' then
    perform private.raise_refusal('family_name_required');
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

-- Takes one member out of a family. The last member's leaving ends the family; a sole
-- admin who leaves members behind either refuses (a choice) or hands the role on (an
-- account deletion, which cannot be refused).
create function private.depart_family(p_family_id uuid, p_user_id uuid, p_hand_on_admin boolean)
returns void
language plpgsql
set search_path = ''
as $$
declare
  member public.family_members := private.require_active_member(p_family_id, p_user_id);
  successor uuid;
begin
  if private.active_member_count(p_family_id) = 1 then
    delete from public.families where id = p_family_id;
    return;
  end if;
  if member.role = 'admin' and not private.has_other_admin(p_family_id, member.id) then
    if not p_hand_on_admin then
      perform private.raise_refusal('cannot_leave_as_last_admin');
    end if;
    select user_id into successor from public.family_members
    where family_id = p_family_id and status = 'active' and user_id <> p_user_id
    order by joined_at, id limit 1;
    update public.family_members set role = 'admin'
    where family_id = p_family_id and user_id = successor and status = 'active';
  end if;
  update public.family_members set status = 'left', removed_at = now() where id = member.id;
end
$$;

create function public.leave_family(p_family_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
begin
  perform private.lock_family(p_family_id);
  perform private.depart_family(p_family_id, caller, false);
end
$$;

create function public.remove_family_member(p_family_id uuid, p_target_user_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  target public.family_members;
begin
  perform private.require_family_admin(p_family_id, caller);
  if p_target_user_id = caller then
    perform private.raise_refusal('use_leave_family_instead');
  end if;
  target := private.require_active_member(p_family_id, p_target_user_id);
  update public.family_members set status = 'removed', removed_at = now() where id = target.id;
end
$$;

create function public.promote_family_member(p_family_id uuid, p_target_user_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  target public.family_members;
begin
  perform private.require_family_admin(p_family_id, caller);
  target := private.require_active_member(p_family_id, p_target_user_id);
  if target.role = 'admin' then
    return;
  end if;
  if private.is_admin_elsewhere(p_target_user_id, p_family_id) then
    perform private.raise_refusal('target_already_family_admin');
  end if;
  update public.family_members set role = 'admin' where id = target.id;
end
$$;

create function public.demote_family_admin(p_family_id uuid, p_target_user_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  target public.family_members;
begin
  perform private.require_family_admin(p_family_id, caller);
  target := private.require_active_member(p_family_id, p_target_user_id);
  if target.role <> 'admin' then
    return;
  end if;
  if not private.has_other_admin(p_family_id, target.id) then
    perform private.raise_refusal('cannot_demote_last_admin');
  end if;
  update public.family_members set role = 'member' where id = target.id;
end
$$;

-- The server side of the shared family link; the app itself has no way to accept.
create function public.accept_family_invite(p_token text) returns text
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  invite public.family_invites;
begin
  select * into invite from public.family_invites
  where token = upper(private.trimmed(p_token)) for update;
  if not found or invite.consumed_at is not null or invite.expires_at <= now() then
    perform private.raise_refusal('invite_invalid_or_expired');
  end if;
  perform private.lock_family(invite.family_id);
  if (private.active_membership(invite.family_id, caller)).id is not null then
    perform private.raise_refusal('already_family_member');
  end if;
  if private.active_member_count(invite.family_id) >= private.family_capacity() then
    perform private.raise_refusal('family_full');
  end if;
  insert into public.family_members (family_id, user_id) values (invite.family_id, caller);
  update public.family_invites set consumed_at = now(), consumed_by = caller where id = invite.id;
  return invite.family_id::text;
end
$$;

-- A member's direct rename or delete of a family names its refusal; through a procedure
-- (running as the owner) the procedure has already decided.
create function private.family_change_needs_admin() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if current_user = 'authenticated' and not private.is_family_admin(old.id) then
    perform private.raise_refusal('not_family_admin');
  end if;
  return case when tg_op = 'DELETE' then old else new end;
end
$$;

create trigger families_admin_only before update or delete on public.families
  for each row execute function private.family_change_needs_admin();

-- Runs with the owner's rights to count members the caller may not see; `role` is still
-- the API role the request came in with.
create function private.family_invite_rules() returns trigger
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
  return new;
end
$$;

create trigger family_invites_rules before insert on public.family_invites
  for each row execute function private.family_invite_rules();

create function public.delete_my_buddy_family_data() returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  family_id uuid;
begin
  delete from public.buddy_invites where inviter_id = caller;
  delete from public.buddy_links where caller in (user_a_id, user_b_id);
  delete from public.buddy_prayer_status where user_id = caller;
  delete from public.family_invites where inviter_id = caller;
  for family_id in
    select m.family_id from public.family_members m
    where m.user_id = caller and m.status = 'active' order by m.family_id
  loop
    perform private.lock_family(family_id);
    perform private.depart_family(family_id, caller, true);
  end loop;
  delete from public.family_members where user_id = caller;
end
$$;

------------------------------------------------------------------------------------------
-- Community

-- Limits on signed-out senders, whose ids cost nothing to make: per anonymous id and
-- across all of them, within a sliding period. Tuned here, without a migration of code.
create table private.anonymous_limits (
  action text primary key,
  per_sender integer not null,
  overall integer not null,
  period interval not null
);
insert into private.anonymous_limits values
  ('feature_request', 3, 100, interval '1 day'),
  ('vote', 60, 2000, interval '1 hour'),
  ('feedback', 3, 100, interval '1 day');

create table private.anonymous_events (
  id bigint generated always as identity primary key,
  action text not null,
  sender uuid not null,
  at timestamptz not null default now()
);
create index anonymous_events_by_sender on private.anonymous_events (action, sender, at);
create index anonymous_events_by_time on private.anonymous_events (action, at);

create function private.note_anonymous_action(p_action text, p_sender uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  limits private.anonymous_limits;
begin
  select * into strict limits from private.anonymous_limits where action = p_action;
  perform pg_advisory_xact_lock(hashtextextended('anonymous:' || p_action, 0));
  delete from private.anonymous_events where action = p_action and at < now() - limits.period;
  if (select count(*) from private.anonymous_events
      where action = p_action and sender = p_sender) >= limits.per_sender
     or (select count(*) from private.anonymous_events where action = p_action) >= limits.overall then
    perform private.raise_refusal('rate_limited');
  end if;
  insert into private.anonymous_events (action, sender) values (p_action, p_sender);
end
$$;

-- The sender of a community call: the signed-in caller, or a signed-out device's own id.
create function private.community_sender(p_user_id uuid) returns uuid
language plpgsql stable
set search_path = ''
as $$
declare
  caller uuid := auth.uid();
begin
  if caller is not null then
    if p_user_id is distinct from caller then
      perform private.raise_refusal('user_id_mismatch');
    end if;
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

create function public.toggle_feature_vote(p_user_id uuid, p_request_id uuid) returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  sender uuid := private.community_sender(p_user_id);
  anonymous boolean := auth.uid() is null;
  voted boolean;
  new_count integer;
begin
  perform 1 from public.feature_requests where id = p_request_id for update;
  if not found then
    perform private.raise_refusal('feature_request_not_found');
  end if;
  if anonymous then
    perform private.note_anonymous_action('vote', sender);
  end if;

  delete from public.feature_request_votes where feature_request_id = p_request_id and user_id = sender;
  voted := not found;
  if voted then
    insert into public.feature_request_votes (feature_request_id, user_id, anonymous)
    values (p_request_id, sender, anonymous);
  end if;

  update public.feature_requests
  set vote_count = (select count(*) from public.feature_request_votes where feature_request_id = p_request_id)
  where id = p_request_id
  returning vote_count into new_count;
  return json_build_object('voted', voted, 'vote_count', new_count);
end
$$;

create function private.require_own_request(p_request_id uuid, p_caller uuid) returns void
language plpgsql
set search_path = ''
as $$
declare
  owner uuid;
begin
  select user_id into owner from public.feature_requests where id = p_request_id for update;
  if not found then
    perform private.raise_refusal('feature_request_not_found');
  end if;
  if owner <> p_caller then
    perform private.raise_refusal('not_request_owner');
  end if;
end
$$;

create function public.edit_feature_request(p_request_id uuid, p_title text, p_description text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  new_title text := private.trimmed(p_title);
begin
  perform private.require_own_request(p_request_id, caller);
  if new_title = '' then
    perform private.raise_refusal('title_required');
  end if;
  update public.feature_requests
  set title = new_title,
      description = private.trimmed(p_description),
      edited_at = now()
  where id = p_request_id;
end
$$;

create function public.reply_to_feature_request(p_request_id uuid, p_body text) returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  reply_body text := private.trimmed(p_body);
  reply public.feature_request_replies;
begin
  perform private.require_own_request(p_request_id, caller);
  if reply_body = '' then
    perform private.raise_refusal('reply_body_required');
  end if;
  if char_length(reply_body) > 2000 then
    perform private.raise_refusal('reply_too_long');
  end if;
  insert into public.feature_request_replies (request_id, author_id, author_role, body)
  values (p_request_id, caller, 'requester', reply_body)
  returning * into reply;
  return json_build_object('id', reply.id, 'request_id', reply.request_id,
    'author_role', reply.author_role, 'author_name', reply.author_name,
    'body', reply.body, 'created_at', reply.created_at);
end
$$;

-- Signed in: one feedback a week. Signed out: three for good under one anonymous id.
-- Serialised per sender so two sends at once cannot both pass.
create function private.require_feedback_allowed(p_sender uuid, p_signed_in boolean) returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  perform pg_advisory_xact_lock(hashtextextended('feedback:' || p_sender::text, 0));
  if p_signed_in then
    if exists (select 1 from public.app_feedback
               where user_id = p_sender and created_at >= now() - interval '7 days') then
      perform private.raise_refusal('feedback_limit_reached');
    end if;
  elsif (select count(*) from public.app_feedback where user_id = p_sender) >= 3 then
    perform private.raise_refusal('feedback_limit_reached');
  end if;
end
$$;

-- p_is_signed_in is the client's claim; the session decides instead.
create function public.check_feedback_limit(p_user_id uuid, p_is_signed_in boolean) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  sender uuid := private.community_sender(p_user_id);
begin
  perform private.require_feedback_allowed(sender, auth.uid() is not null);
end
$$;

-- Inserts from the API meet the same limits as the procedure; rows written by the team's
-- own tools do not. The trigger runs with the owner's rights to read all feedback and the
-- anonymous counters; `role` is still the API role of the request.
create function private.feedback_insert_rules() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  api_role text := current_setting('role');
begin
  new.anonymous := api_role = 'anon';
  if api_role in ('anon', 'authenticated') then
    perform private.require_feedback_allowed(new.user_id, api_role = 'authenticated');
    if new.anonymous then
      perform private.note_anonymous_action('feedback', new.user_id);
    end if;
  end if;
  return new;
end
$$;

create trigger app_feedback_rules before insert on public.app_feedback
  for each row execute function private.feedback_insert_rules();

create function private.feature_request_insert_rules() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  if current_setting('role') = 'anon' then
    perform private.note_anonymous_action('feature_request', new.user_id);
  end if;
  return new;
end
$$;

create trigger feature_requests_rules before insert on public.feature_requests
  for each row execute function private.feature_request_insert_rules();

------------------------------------------------------------------------------------------
-- Who may call what. Functions are executable by everyone unless taken back.

revoke execute on all functions in schema public from public, anon, authenticated;
revoke execute on all functions in schema private from public, anon, authenticated;

grant execute on function
  public.accept_buddy_invite(uuid, text), public.delete_my_buddy_family_data(),
  public.create_family(text), public.leave_family(uuid),
  public.remove_family_member(uuid, uuid), public.promote_family_member(uuid, uuid),
  public.demote_family_admin(uuid, uuid), public.accept_family_invite(text),
  public.edit_feature_request(uuid, text, text), public.reply_to_feature_request(uuid, text)
  to authenticated;
grant execute on function
  public.toggle_feature_vote(uuid, uuid), public.check_feedback_limit(uuid, boolean)
  to anon, authenticated;

-- Helpers that policies, column defaults and the invoker's trigger call as the caller.
grant execute on function
  private.new_invite_code(), private.invite_expiry(), private.is_family_member(uuid), private.is_family_admin(uuid),
  private.shares_prayers_with(uuid), private.raise_refusal(text)
  to authenticated;
grant execute on function private.is_registered_user(uuid) to anon, authenticated;

-- The team's tools write with the service role, through the same defaults and triggers.
grant execute on all functions in schema private to service_role;
