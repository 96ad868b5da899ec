-- Bounds on every text people type that others read, and a blank test that also sees
-- Unicode spaces and zero-width characters (a name of U+200B alone shows as nothing).
--
-- Lengths: names 100 characters, request titles 200, request descriptions 2,000 (as
-- replies). Rows stored before these bounds are cut to them first. Requests are
-- rewritten by every vote, so their old titles are also cleaned and then checked;
-- family names and replies only ever get new texts, which the checks meet.

-- Spaces of every kind, and the characters that take no room on screen.
create function private.blank_pattern() returns text
language sql immutable
set search_path = ''
as $$
  select '[\s\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000\ufeff]'
$$;

-- Texts typed by people lose leading and trailing blanks of every kind above.
create or replace function private.trimmed(p_text text) returns text
language sql immutable
set search_path = ''
as $$
  select regexp_replace(coalesce(p_text, ''),
                        '^' || private.blank_pattern() || '+|' || private.blank_pattern() || '+$', '', 'g')
$$;

create function private.is_blank(p_text text) returns boolean
language sql immutable
set search_path = ''
as $$
  select private.trimmed(p_text) = ''
$$;

-- Control characters and the bidirectional overrides and isolates, which can make a
-- title read as something else in every reader's list.
create function private.has_hidden_controls(p_text text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(p_text, '') ~ '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]'
$$;

update public.feature_requests set title = left(title, 200) where char_length(title) > 200;
update public.feature_requests
  set title = regexp_replace(title, '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]', '', 'g')
  where private.has_hidden_controls(title);
update public.feature_requests set title = 'Untitled request' where private.is_blank(title);
update public.feature_requests set description = left(description, 2000)
  where char_length(description) > 2000;
update public.profiles set display_name = left(display_name, 100) where char_length(display_name) > 100;
update public.buddy_invites set inviter_display_name = left(inviter_display_name, 100)
  where char_length(inviter_display_name) > 100;
update public.family_invites set inviter_display_name = left(inviter_display_name, 100)
  where char_length(inviter_display_name) > 100;
update public.families set name = left(name, 100) where char_length(name) > 100;

-- The checks spell their patterns out: a check runs with the writer's rights, and the
-- API roles may not call the private helpers. Keep them equal to the helpers above.
alter table public.feature_requests
  drop constraint feature_requests_title_check,
  add constraint feature_requests_title_check check (
    char_length(title) <= 200
    and title ~ '[^\s\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000\ufeff]'
    and title !~ '[\u0001-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]'),
  add constraint feature_requests_description_length check (char_length(description) <= 2000);
alter table public.families
  drop constraint families_name_check,
  add constraint families_name_check check (
    char_length(name) <= 100
    and name ~ '[^\s\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000\ufeff]') not valid;
alter table public.feature_request_replies
  drop constraint feature_request_replies_body_check,
  add constraint feature_request_replies_body_check check (
    char_length(body) <= 2000
    and body ~ '[^\s\u0085\u00a0\u1680\u180e\u2000-\u200d\u2028\u2029\u202f\u205f\u2060\u3000\ufeff]') not valid;
alter table public.profiles
  add constraint profiles_display_name_length check (char_length(display_name) <= 100);
alter table public.buddy_invites
  add constraint buddy_invites_inviter_display_name_length check (char_length(inviter_display_name) <= 100);
alter table public.family_invites
  add constraint family_invites_inviter_display_name_length check (char_length(inviter_display_name) <= 100);

-- Display and inviter names come from the sign-in provider's account, not from a form
-- that could show a refusal: a longer one is cut to the bound instead of failing the
-- account's creation, its profile or its invites.
create function private.cut_display_names() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if tg_table_name = 'profiles' then
    new.display_name := left(new.display_name, 100);
  else
    new.inviter_display_name := left(new.inviter_display_name, 100);
  end if;
  return new;
end
$$;

create trigger profiles_cut_names before insert or update on public.profiles
  for each row execute function private.cut_display_names();
create trigger buddy_invites_cut_names before insert on public.buddy_invites
  for each row execute function private.cut_display_names();
create trigger family_invites_cut_names before insert on public.family_invites
  for each row execute function private.cut_display_names();

revoke execute on function private.blank_pattern(), private.is_blank(text),
  private.has_hidden_controls(text), private.cut_display_names() from public;
grant execute on function private.blank_pattern(), private.is_blank(text),
  private.has_hidden_controls(text), private.cut_display_names() to service_role;

-- Procedures that write these texts name their refusals instead of failing on a check.

create or replace function public.create_family(p_name text) returns text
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
  if char_length(family_name) > 100 then
    perform private.raise_refusal('family_name_too_long');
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

-- The title and description rules of a request, shared by posting and editing.
create function private.require_request_texts(p_title text, p_description text) returns void
language plpgsql
set search_path = ''
as $$
begin
  if p_title = '' then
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
end
$$;

create or replace function public.edit_feature_request(p_request_id uuid, p_title text, p_description text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  caller uuid := private.require_caller();
  new_title text := private.trimmed(p_title);
  new_description text := private.trimmed(p_description);
begin
  perform private.require_own_request(p_request_id, caller);
  perform private.require_request_texts(new_title, new_description);
  update public.feature_requests
  set title = new_title,
      description = new_description,
      edited_at = now()
  where id = p_request_id;
end
$$;

revoke execute on function private.require_request_texts(text, text) from public, anon, authenticated;
grant execute on function private.require_request_texts(text, text) to service_role;
