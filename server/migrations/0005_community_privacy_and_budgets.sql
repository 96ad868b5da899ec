-- The community without leaks and without a budget one caller can spend for everyone.
--
-- A signed-out device's id is the only thing that lets it vote, post and send feedback
-- as itself, so no read hands it to anyone else: the public list shows `user_id` only
-- when it is the caller's, and a device reads its own votes and feedback count through
-- procedures that take its id and answer only its rows.
--
-- Budgets: a signed-out sender's own limit still refuses (`rate_limited`); the ceiling
-- over all signed-out senders no longer refuses anyone: requests and feedback beyond it
-- are kept and held from the public list until the team releases them (status
-- 'held' -> 'pending'). Anonymous votes are capped per request and period instead of
-- overall; taking one's own vote back spends nothing. A signed-in account posts at most
-- a few requests a day.

-- Limits that are not per anonymous sender. Tuned here, without a migration of code.
create table private.caller_limits (
  name text primary key,
  amount integer not null,
  period interval not null
);
insert into private.caller_limits values
  ('anonymous_votes_per_request', 20, interval '1 day'),
  ('account_requests', 5, interval '1 day');

create function private.caller_limit(p_name text) returns private.caller_limits
language sql stable
set search_path = ''
as $$
  select * from private.caller_limits where name = p_name
$$;

-- Counts one signed-out action. Over the sender's own limit it refuses; answers false
-- when the ceiling over all signed-out senders is reached (the caller decides what that
-- means for the action), true otherwise.
drop function private.note_anonymous_action(text, uuid);
create function private.note_anonymous_action(p_action text, p_sender uuid) returns boolean
language plpgsql security definer
set search_path = ''
as $$
declare
  limits private.anonymous_limits;
  within_overall boolean;
begin
  select * into strict limits from private.anonymous_limits where action = p_action;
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
-- Requests

alter table public.feature_requests drop constraint feature_requests_status_check,
  add constraint feature_requests_status_check check (status in
    ('held', 'pending', 'planned', 'in_progress', 'shipped', 'resolved', 'done', 'completed', 'declined'));

-- The table no longer tells who posted what; the list below does, to its poster only.
revoke select on public.feature_requests from anon, authenticated;
grant select (id, title, description, vote_count, status, created_at, edited_at)
  on public.feature_requests to anon, authenticated;
drop policy feature_requests_read on public.feature_requests;
create policy feature_requests_read on public.feature_requests for select to anon, authenticated
  using (status <> 'held');

-- The app's list: every public request, with `user_id` only on the caller's own.
create view public.feature_request_list with (security_barrier) as
  select r.id,
         case when r.user_id = auth.uid() then r.user_id end as user_id,
         r.title, r.description, r.vote_count, r.status, r.created_at, r.edited_at
  from public.feature_requests r
  where r.status <> 'held';
revoke all on public.feature_request_list from anon, authenticated;
grant select on public.feature_request_list to anon, authenticated;

create or replace function private.feature_request_insert_rules() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  api_role text := current_setting('role');
  limits private.caller_limits;
begin
  if api_role = 'anon' then
    -- Someone else's id is refused by the row rules, before any budget answers for it.
    if private.is_registered_user(new.user_id) then
      return new;
    end if;
    if not private.note_anonymous_action('feature_request', new.user_id) then
      new.status := 'held';
    end if;
  elsif api_role = 'authenticated' then
    if new.user_id is distinct from auth.uid() then
      return new;
    end if;
    limits := private.caller_limit('account_requests');
    perform pg_advisory_xact_lock(hashtextextended('account_requests:' || new.user_id::text, 0));
    if (select count(*) from public.feature_requests
        where user_id = new.user_id and created_at > now() - limits.period) >= limits.amount then
      perform private.raise_refusal('rate_limited');
    end if;
  end if;
  return new;
end
$$;

-- Posts a request and tells whether it is public or held for review.
create function public.submit_feature_request(p_user_id uuid, p_title text, p_description text)
returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  sender uuid := private.community_sender(p_user_id);
  new_title text := private.trimmed(p_title);
  new_description text := private.trimmed(p_description);
  stored public.feature_requests;
begin
  perform private.require_request_texts(new_title, new_description);
  insert into public.feature_requests (user_id, title, description)
  values (sender, new_title, new_description)
  returning * into stored;
  return json_build_object('id', stored.id, 'status', stored.status);
end
$$;

-- The sender's own requests, held ones included.
create function public.my_feature_requests(p_user_id uuid)
returns table (id uuid, title text, status text, created_at timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  sender uuid := private.community_sender(p_user_id);
begin
  return query
    select r.id, r.title, r.status, r.created_at from public.feature_requests r
    where r.user_id = sender
    order by r.created_at, r.id;
end
$$;

------------------------------------------------------------------------------------------
-- Votes

-- A signed-out device's id lives apart from account ids: an anonymous vote under an
-- id never touches, nor tells anything about, the votes of an account with that id.
alter table public.feature_request_votes
  drop constraint feature_request_votes_feature_request_id_user_id_key,
  add constraint feature_request_votes_one_per_sender unique (feature_request_id, user_id, anonymous);

revoke select on public.feature_request_votes from anon;
drop policy feature_request_votes_read_anonymous on public.feature_request_votes;
drop policy feature_request_votes_read_own on public.feature_request_votes;
create policy feature_request_votes_read_own on public.feature_request_votes for select
  to authenticated using (user_id = auth.uid() and not anonymous);

-- The id a vote is cast or read under: the signed-in caller, or the device's own id.
create function private.vote_sender(p_user_id uuid) returns uuid
language plpgsql stable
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

create or replace function public.toggle_feature_vote(p_user_id uuid, p_request_id uuid) returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  sender uuid := private.vote_sender(p_user_id);
  by_anonymous boolean := auth.uid() is null;
  cap private.caller_limits;
  voted boolean;
  new_count integer;
begin
  perform 1 from public.feature_requests where id = p_request_id and status <> 'held' for update;
  if not found then
    perform private.raise_refusal('feature_request_not_found');
  end if;

  delete from public.feature_request_votes v
  where v.feature_request_id = p_request_id and v.user_id = sender and v.anonymous = by_anonymous;
  voted := not found;
  if voted then
    if by_anonymous then
      -- The sender's own limit refuses; the overall ceiling gives way to the cap per
      -- request, so that fresh ids can neither silence nor flood the list.
      perform private.note_anonymous_action('vote', sender);
      cap := private.caller_limit('anonymous_votes_per_request');
      if (select count(*) from public.feature_request_votes v
          where v.feature_request_id = p_request_id and v.anonymous
            and v.created_at > now() - cap.period) >= cap.amount then
        perform private.raise_refusal('rate_limited');
      end if;
    end if;
    insert into public.feature_request_votes (feature_request_id, user_id, anonymous)
    values (p_request_id, sender, by_anonymous);
  end if;

  update public.feature_requests
  set vote_count = (select count(*) from public.feature_request_votes where feature_request_id = p_request_id)
  where id = p_request_id
  returning vote_count into new_count;
  return json_build_object('voted', voted, 'vote_count', new_count);
end
$$;

-- The requests the sender has voted for.
create function public.my_feature_votes(p_user_id uuid) returns table (feature_request_id uuid)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  sender uuid := private.vote_sender(p_user_id);
begin
  return query
    select v.feature_request_id from public.feature_request_votes v
    where v.user_id = sender and v.anonymous = (auth.uid() is null)
    order by v.created_at, v.feature_request_id;
end
$$;

------------------------------------------------------------------------------------------
-- Feedback

alter table public.app_feedback add column held boolean not null default false;

revoke select on public.app_feedback from anon;
drop policy app_feedback_read_anonymous on public.app_feedback;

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
    new.held := true;
  end if;
  return new;
end
$$;

-- How much feedback the sender has sent since a moment (all of it when none is given).
create function public.my_feedback_count(p_user_id uuid, p_since timestamptz default null)
returns integer
language plpgsql stable security definer
set search_path = ''
as $$
declare
  sender uuid := private.community_sender(p_user_id);
begin
  return (select count(*) from public.app_feedback f
          where f.user_id = sender and f.anonymous = (auth.uid() is null)
            and f.created_at >= coalesce(p_since, '-infinity'::timestamptz));
end
$$;

------------------------------------------------------------------------------------------

revoke execute on function private.caller_limit(text), private.note_anonymous_action(text, uuid),
  private.vote_sender(uuid), public.submit_feature_request(uuid, text, text),
  public.my_feature_requests(uuid), public.my_feature_votes(uuid),
  public.my_feedback_count(uuid, timestamptz)
  from public, anon, authenticated;
grant execute on function public.submit_feature_request(uuid, text, text),
  public.my_feature_requests(uuid), public.my_feature_votes(uuid),
  public.my_feedback_count(uuid, timestamptz)
  to anon, authenticated;
grant execute on all functions in schema private to service_role;
