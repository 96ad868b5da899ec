-- Families and invite codes that follow their owners' decisions, also under races:
-- an admin check that sees what a concurrent change committed, codes that live only
-- while their inviter may still invite, codes that can be listed and withdrawn, a
-- limit on guessing codes, and a hand-on that keeps one family per admin.

------------------------------------------------------------------------------------------
-- Admin checks after the family's lock

-- The lock is taken in a statement of its own; the role is read by the next statement,
-- whose snapshot is taken after the wait and so sees what the lock's holder committed.
create or replace function private.require_family_admin(p_family_id uuid, p_caller uuid) returns void
language plpgsql
set search_path = ''
as $$
begin
  if not private.lock_family(p_family_id) then
    perform private.raise_refusal('not_family_admin');
  end if;
  if (private.active_membership(p_family_id, p_caller)).role is distinct from 'admin' then
    perform private.raise_refusal('not_family_admin');
  end if;
end
$$;

------------------------------------------------------------------------------------------
-- Guessing codes

create table private.code_attempts (
  id bigint generated always as identity primary key,
  caller uuid not null,
  at timestamptz not null default now()
);
create index code_attempts_by_caller on private.code_attempts (caller, at);

insert into private.caller_limits values ('failed_code_attempts', 10, interval '1 hour');

create function private.require_code_attempts_left(p_caller uuid) returns void
language plpgsql
set search_path = ''
as $$
declare
  limits private.caller_limits := private.caller_limit('failed_code_attempts');
begin
  perform pg_advisory_xact_lock(hashtextextended('code_attempts:' || p_caller::text, 0));
  delete from private.code_attempts where caller = p_caller and at <= now() - limits.period;
  if (select count(*) from private.code_attempts where caller = p_caller) >= limits.amount then
    perform private.raise_refusal('too_many_attempts');
  end if;
end
$$;

-- A wrong code is refused without undoing the request, so that the failed attempt it
-- records is kept: the REST layer commits a procedure that returns normally and answers
-- with the status it set, here the same error body a raised refusal gets.
create function private.refuse_wrong_code(p_caller uuid) returns json
language plpgsql
set search_path = ''
as $$
begin
  insert into private.code_attempts (caller) values (p_caller);
  perform set_config('response.status', '400', true);
  return json_build_object('code', 'P0001', 'message', 'invite_invalid_or_expired',
                           'details', null, 'hint', null);
end
$$;

------------------------------------------------------------------------------------------
-- Buddy codes

drop function public.accept_buddy_invite(uuid, text);
create function public.accept_buddy_invite(p_user_id uuid, p_token text) returns json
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
  perform private.require_code_attempts_left(caller);

  select * into invite from public.buddy_invites
  where token = upper(private.trimmed(p_token)) for update;
  if not found or invite.consumed_at is not null or invite.expires_at <= now() then
    return private.refuse_wrong_code(caller);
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
  return to_json(link_id::text);
end
$$;

-- The inviter takes back one of his open codes.
create function public.withdraw_buddy_invite(p_invite_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
begin
  delete from public.buddy_invites
  where id = p_invite_id and inviter_id = caller and consumed_at is null;
  if not found then
    perform private.raise_refusal('invite_invalid_or_expired');
  end if;
end
$$;

-- Revoking a link expires the revoker's open codes, towards everyone: the revoked buddy
-- must not come back through another code the revoker shared earlier.
create function private.expire_codes_of_revoker() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  revoker uuid := auth.uid();
begin
  update public.buddy_invites set expires_at = now()
  where consumed_at is null and expires_at > now()
    and inviter_id in (new.user_a_id, new.user_b_id)
    and (revoker is null or revoker not in (new.user_a_id, new.user_b_id) or inviter_id = revoker);
  return new;
end
$$;

create trigger buddy_links_revoked after update of status on public.buddy_links
  for each row when (old.status = 'active' and new.status = 'revoked')
  execute function private.expire_codes_of_revoker();

------------------------------------------------------------------------------------------
-- Family codes

-- Admins see every code of their family, to withdraw the ones still open.
create policy family_invites_read_admin on public.family_invites for select to authenticated
  using (private.is_family_admin(family_id));

drop function public.accept_family_invite(text);
-- The server side of the shared family link; the app itself has no way to accept.
-- A code admits only while its inviter is still an active admin of the family.
create function public.accept_family_invite(p_token text) returns json
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  invite public.family_invites;
begin
  perform private.require_code_attempts_left(caller);
  select * into invite from public.family_invites
  where token = upper(private.trimmed(p_token)) for update;
  if not found or invite.consumed_at is not null or invite.expires_at <= now() then
    return private.refuse_wrong_code(caller);
  end if;
  perform private.lock_family(invite.family_id);
  if (private.active_membership(invite.family_id, invite.inviter_id)).role is distinct from 'admin' then
    return private.refuse_wrong_code(caller);
  end if;
  if (private.active_membership(invite.family_id, caller)).id is not null then
    perform private.raise_refusal('already_family_member');
  end if;
  if private.active_member_count(invite.family_id) >= private.family_capacity() then
    perform private.raise_refusal('family_full');
  end if;
  insert into public.family_members (family_id, user_id) values (invite.family_id, caller);
  update public.family_invites set consumed_at = now(), consumed_by = caller where id = invite.id;
  return to_json(invite.family_id::text);
end
$$;

-- An admin takes back an open code of the family, whoever made it.
create function public.withdraw_family_invite(p_invite_id uuid) returns void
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
end
$$;

------------------------------------------------------------------------------------------
-- Hand-on after an account deletion

-- As before, but the successor is the longest-standing member who administers no other
-- family, checked under the same per-user lock as creating and promoting. When no
-- member qualifies the family goes on without an admin: its members keep sharing and
-- may still leave, and nobody is made admin of two families.
create or replace function private.depart_family(p_family_id uuid, p_user_id uuid, p_hand_on_admin boolean)
returns void
language plpgsql
set search_path = ''
as $$
declare
  member public.family_members := private.require_active_member(p_family_id, p_user_id);
  candidate uuid;
begin
  if private.active_member_count(p_family_id) = 1 then
    delete from public.families where id = p_family_id;
    return;
  end if;
  if member.role = 'admin' and not private.has_other_admin(p_family_id, member.id) then
    if not p_hand_on_admin then
      perform private.raise_refusal('cannot_leave_as_last_admin');
    end if;
    for candidate in
      select m.user_id from public.family_members m
      where m.family_id = p_family_id and m.status = 'active' and m.user_id <> p_user_id
      order by m.joined_at, m.id
    loop
      if not private.is_admin_elsewhere(candidate, p_family_id) then
        update public.family_members set role = 'admin'
        where family_id = p_family_id and user_id = candidate and status = 'active';
        exit;
      end if;
    end loop;
  end if;
  update public.family_members set status = 'left', removed_at = now() where id = member.id;
end
$$;

------------------------------------------------------------------------------------------

revoke execute on function private.require_code_attempts_left(uuid), private.refuse_wrong_code(uuid),
  private.expire_codes_of_revoker(), public.accept_buddy_invite(uuid, text),
  public.withdraw_buddy_invite(uuid), public.accept_family_invite(text),
  public.withdraw_family_invite(uuid)
  from public, anon, authenticated;
grant execute on function public.accept_buddy_invite(uuid, text), public.withdraw_buddy_invite(uuid),
  public.accept_family_invite(text), public.withdraw_family_invite(uuid)
  to authenticated;
grant execute on all functions in schema private to service_role;
