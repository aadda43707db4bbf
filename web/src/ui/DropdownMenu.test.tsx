// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DropdownMenu } from './DropdownMenu';

afterEach(cleanup);

describe('DropdownMenu', () => {
  it('renders nothing for an empty list', () => {
    const { container } = render(<DropdownMenu items={[]} />);
    expect(container.innerHTML).toBe('');
  });

  it('opens into the body, runs enabled items, ignores disabled ones and closes on Escape', () => {
    const onRename = vi.fn();
    const onDelete = vi.fn();
    render(
      <DropdownMenu
        items={[
          { id: 'rename', label: 'Переименовать', onSelect: onRename },
          { id: 'off', label: 'Недоступно', onSelect: onRename, disabled: true },
          { id: 'delete', label: 'Удалить', onSelect: onDelete, danger: true, dividerBefore: true },
        ]}
      />,
    );
    const button = screen.getByRole('button', { name: 'Меню' });
    fireEvent.click(button);
    expect(screen.getByText('Удалить').className).toContain('dropdown-menu__item--danger');
    expect(document.querySelector('[role="separator"]')).not.toBeNull();
    fireEvent.click(screen.getByText('Недоступно'));
    expect(onRename).not.toHaveBeenCalled();
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(button);
    fireEvent.click(screen.getByText('Удалить'));
    expect(onDelete).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['the button names the menu when it has no name of its own', { title: 'Меню пространств' }, 'Меню пространств', 'Меню пространств'],
    ['a menu of its own name behind a button of another', { title: 'Действия', menuLabel: 'Меню чатов' }, 'Действия', 'Меню чатов'],
  ])('%s', (_case, names, buttonName, menuName) => {
    render(<DropdownMenu {...names} items={[{ id: 'a', label: 'A', onSelect: () => {} }]} />);
    fireEvent.click(screen.getByRole('button', { name: buttonName }));
    expect(screen.getByRole('menu', { name: menuName })).toBeTruthy();
  });

  it('closes on a mouse-down outside but not on one inside the menu', () => {
    render(<DropdownMenu items={[{ id: 'a', label: 'A', onSelect: () => {} }]} />);
    fireEvent.click(screen.getByRole('button', { name: 'Меню' }));
    fireEvent.mouseDown(screen.getByRole('menu'));
    expect(screen.queryByRole('menu')).not.toBeNull();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
