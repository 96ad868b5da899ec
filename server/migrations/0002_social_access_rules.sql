-- Who may see and change which rows. Every table of 0001 has row-level security on;
-- a command without a policy for the caller's role sees or changes nothing.
--
-- The helpers read the membership tables with their owner's rights, so a policy on
-- family_members can ask about family_members without recursing into itself.

-- A user's active row in a family (at most one), or null. Called with the rights of
-- whoever calls it: the helpers below and the procedures of 0003, all owner's rights.
create function private.active_membership(p_family_id uuid, p_user_id uuid)
returns public.family_members
language sql stable
set search_path = ''
as $$
  select * from public.family_members
  where family_id = p_family_id and user_id = p_user_id and status = 'active'
$$;

create function private.is_family_member(p_family_id uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select (private.active_membership(p_family_id, auth.uid())).id is not null
$$;

create function private.is_family_admin(p_family_id uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select (private.active_membership(p_family_id, auth.uid())).role is not distinct from 'admin'
$$;

-- True when the caller and the other user share prayers: an active buddy link between
-- them, or both active members of one family.
create function private.shares_prayers_with(p_other uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (
           select 1 from public.buddy_links l
           where l.status = 'active'
             and ((l.user_a_id = auth.uid() and l.user_b_id = p_other)
               or (l.user_b_id = auth.uid() and l.user_a_id = p_other)))
      or exists (
           select 1 from public.family_members mine
           join public.family_members theirs on theirs.family_id = mine.family_id
           where mine.user_id = auth.uid() and mine.status = 'active'
             and theirs.user_id = p_other and theirs.status = 'active')
$$;

-- A signed-out sender chooses its own id; it must never be a registered user's.
create function private.is_registered_user(p_id uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from auth.users u where u.id = p_id)
$$;

revoke execute on function private.active_membership(uuid, uuid), private.is_family_member(uuid),
  private.is_family_admin(uuid), private.shares_prayers_with(uuid), private.is_registered_user(uuid)
  from public;
grant execute on function private.is_family_member(uuid), private.is_family_admin(uuid),
  private.shares_prayers_with(uuid) to authenticated;
grant execute on function private.is_registered_user(uuid) to anon, authenticated;

alter table public.profiles enable row level security;
alter table public.deletion_requests enable row level security;
alter table public.buddy_invites enable row level security;
alter table public.buddy_links enable row level security;
alter table public.buddy_prayer_status enable row level security;
alter table public.families enable row level security;
alter table public.family_members enable row level security;
alter table public.family_invites enable row level security;
alter table public.feature_requests enable row level security;
alter table public.feature_request_replies enable row level security;
alter table public.feature_request_votes enable row level security;
alter table public.app_feedback enable row level security;

-- profiles: own row, and the display names of buddies and family members.
create policy profiles_read on public.profiles for select to authenticated
  using (id = auth.uid() or private.shares_prayers_with(id));
create policy profiles_insert_own on public.profiles for insert to authenticated
  with check (id = auth.uid());
create policy profiles_update_own on public.profiles for update to authenticated
  using (id = auth.uid()) with check (id = auth.uid());

create policy deletion_requests_insert_own on public.deletion_requests for insert to authenticated
  with check (user_id = auth.uid());

create policy buddy_invites_read_own on public.buddy_invites for select to authenticated
  using (inviter_id = auth.uid());
create policy buddy_invites_insert_own on public.buddy_invites for insert to authenticated
  with check (inviter_id = auth.uid());

create policy buddy_links_read_own on public.buddy_links for select to authenticated
  using (auth.uid() in (user_a_id, user_b_id));
-- Either member may revoke an active link; nothing else about a link can change.
create policy buddy_links_revoke on public.buddy_links for update to authenticated
  using (auth.uid() in (user_a_id, user_b_id) and status = 'active')
  with check (auth.uid() in (user_a_id, user_b_id) and status = 'revoked');

create policy buddy_prayer_status_read on public.buddy_prayer_status for select to authenticated
  using (user_id = auth.uid() or private.shares_prayers_with(user_id));
create policy buddy_prayer_status_insert_own on public.buddy_prayer_status for insert to authenticated
  with check (user_id = auth.uid());
create policy buddy_prayer_status_update_own on public.buddy_prayer_status for update to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());

-- families: members see their families; the admin-only refusal of a member's rename or
-- delete is raised by a trigger (0003) so that it names itself instead of matching no row.
create policy families_read_member on public.families for select to authenticated
  using (private.is_family_member(id));
create policy families_update_member on public.families for update to authenticated
  using (private.is_family_member(id)) with check (private.is_family_member(id));
create policy families_delete_member on public.families for delete to authenticated
  using (private.is_family_member(id));

create policy family_members_read on public.family_members for select to authenticated
  using (private.is_family_member(family_id));

create policy family_invites_read_own on public.family_invites for select to authenticated
  using (inviter_id = auth.uid());
create policy family_invites_insert_admin on public.family_invites for insert to authenticated
  with check (inviter_id = auth.uid() and private.is_family_admin(family_id));

create policy feature_requests_read on public.feature_requests for select to anon, authenticated
  using (true);
create policy feature_requests_insert_own on public.feature_requests for insert to authenticated
  with check (user_id = auth.uid());
create policy feature_requests_insert_anonymous on public.feature_requests for insert to anon
  with check (not private.is_registered_user(user_id));
create policy feature_requests_delete_own on public.feature_requests for delete to authenticated
  using (user_id = auth.uid());

create policy feature_request_replies_read on public.feature_request_replies for select
  to anon, authenticated using (true);

create policy feature_request_votes_read_own on public.feature_request_votes for select
  to authenticated using (user_id = auth.uid());
create policy feature_request_votes_read_anonymous on public.feature_request_votes for select
  to anon using (anonymous);

create policy app_feedback_read_own on public.app_feedback for select to authenticated
  using (user_id = auth.uid());
create policy app_feedback_read_anonymous on public.app_feedback for select to anon
  using (anonymous);
create policy app_feedback_insert_own on public.app_feedback for insert to authenticated
  with check (user_id = auth.uid());
create policy app_feedback_insert_anonymous on public.app_feedback for insert to anon
  with check (not private.is_registered_user(user_id));
